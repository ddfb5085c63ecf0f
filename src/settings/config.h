#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kzml/declarations.h"
#include "lua/luaobject.h"

// One settings file: its name and parsed document, with a key-value view of
// the document's top-level nodes. After unload it finds nothing and ignores
// changes, for Lua scripts that still hold it.
class Config : public LuaObject
{
public:
    Config();

    bool load(const std::string& file);
    bool save();
    bool unload();
    void clear();

    void setValue(const std::string& key, const std::string& value);
    void setList(const std::string& key, const std::vector<std::string>& list);
    std::string getValue(const std::string& key);
    std::vector<std::string> getList(const std::string& key);
    bool exists(const std::string& key);
    void remove(const std::string& key);

    void setNode(const std::string& key, const KZMLNodePtr& node);
    void mergeNode(const std::string& key, const KZMLNodePtr& node);
    KZMLNodePtr getNode(const std::string& key);
    KZMLNodePtr getOrCreateNode(const std::string& key, const KZMLNodePtr& defaultNode = nullptr);
    int getNodeSize(const std::string& key);

    const std::string& getFileName() const { return m_fileName; }
    // The file exists but could not be parsed: saving keeps a copy of it first.
    bool hasUnreadableFile() const { return m_unreadableFile; }

private:
    bool backUpUnreadableFile();

    std::string m_fileName;
    KZMLDocumentPtr m_document;
    bool m_unreadableFile = false;
};

using ConfigPtr = std::shared_ptr<Config>;
