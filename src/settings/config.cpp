/*
 * Keeps one settings file as a parsed document and serves its top-level nodes by key. load fills
 * the document, the setters change it in memory, and save writes it out; apart from
 * getOrCreateNode, a change reaches the disk only when save is called. A file that failed to parse
 * is flagged by load, and save then copies it aside before replacing it.
 */
#include "settings/config.h"

#include "core/logger.h"
#include "kzml/kzmldocument.h"
#include "resources/resourcemanager.h"
#include "stdext/filename.h"

Config::Config() : m_document(KZMLDocument::create())
{
}

bool Config::load(const std::string& file)
{
    // The name is taken even when reading fails, so a later save goes there.
    m_fileName = file;
    m_unreadableFile = false;
    if (!g_resources.fileExists(file))
        return false;

    try {
        // When parse throws, the assignment never happens, so the document held until now stays in
        // use.
        m_document = KZMLDocument::parse(file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Unable to parse configuration file '{}': {}", file, e.what());
        m_unreadableFile = true;
        return false;
    }
}

bool Config::backUpUnreadableFile()
{
    const std::string backup = m_fileName + ".bak";
    try {
        // A file that has since vanished leaves nothing to keep, and the flag is cleared as after
        // a copy. A failed copy leaves it set, so save goes on refusing.
        if (g_resources.fileExists(m_fileName)) {
            if (!g_resources.writeFileContents(backup, g_resources.readFileContents(m_fileName)))
                return false;
            g_logger.warning("Configuration file '{}' could not be read; kept it as '{}' before saving over it", m_fileName, backup);
        }
    } catch (const std::exception& e) {
        g_logger.error("Unable to keep unreadable configuration file '{}' as '{}': {}", m_fileName, backup, e.what());
        return false;
    }
    m_unreadableFile = false;
    return true;
}

bool Config::save()
{
    if (m_fileName.empty() || !m_document)
        return false;
    // Never replace a file we could not read without keeping it.
    if (m_unreadableFile && !backUpUnreadableFile())
        return false;
    // Reported, not thrown: settings are saved at shutdown, where a throw
    // would end the program before the rest of it.
    try {
        return m_document->save(m_fileName);
    } catch (const std::exception& e) {
        g_logger.error("Unable to save configuration file '{}': {}", stdext::shown_file_name(m_fileName), e.what());
        return false;
    }
}

bool Config::unload()
{
    if (m_fileName.empty() || !m_document)
        return false;
    m_document.reset();
    m_fileName.clear();
    m_unreadableFile = false;
    return true;
}

void Config::clear()
{
    if (m_document)
        m_document->clear();
}

void Config::setValue(const std::string& key, const std::string& value)
{
    // An empty value need not be stored: getValue returns an empty string for a missing key
    // anyway.
    if (value.empty()) {
        remove(key);
        return;
    }
    if (m_document)
        m_document->addChild(KZMLNode::create(key, value));
}

void Config::setList(const std::string& key, const std::vector<std::string>& list)
{
    // Dropped first, so old items do not mix with the new ones, and an empty list simply removes
    // the key.
    remove(key);
    if (list.empty() || !m_document)
        return;

    KZMLNodePtr node = KZMLNode::create(key, true);
    for (const std::string& item : list)
        node->writeIn(item);
    m_document->addChild(node);
}

std::string Config::getValue(const std::string& key)
{
    const KZMLNodePtr node = getNode(key);
    return node ? std::string(node->value()) : std::string();
}

std::vector<std::string> Config::getList(const std::string& key)
{
    std::vector<std::string> list;
    if (const KZMLNodePtr node = getNode(key)) {
        for (const KZMLNodePtr& child : node->children())
            list.emplace_back(child->value());
    }
    return list;
}

bool Config::exists(const std::string& key)
{
    return getNode(key) != nullptr;
}

void Config::remove(const std::string& key)
{
    // Finding a node proves there is a document, so m_document needs no test of its own.
    if (const KZMLNodePtr node = getNode(key))
        m_document->removeChild(node);
}

void Config::setNode(const std::string& key, const KZMLNodePtr& node)
{
    // With a null node this removal is all that happens, since mergeNode then returns at once.
    remove(key);
    mergeNode(key, node);
}

void Config::mergeNode(const std::string& key, const KZMLNodePtr& node)
{
    if (!node || !m_document)
        return;
    // The clone is what gets renamed, so the caller's node keeps its own tag.
    KZMLNodePtr clone = node->clone();
    clone->setTag(key);
    clone->setUnique(true);
    m_document->addChild(clone);
}

KZMLNodePtr Config::getNode(const std::string& key)
{
    return m_document ? m_document->get(key) : nullptr;
}

KZMLNodePtr Config::getOrCreateNode(const std::string& key, const KZMLNodePtr& defaultNode)
{
    if (KZMLNodePtr node = getNode(key))
        return node;
    if (!defaultNode || !m_document)
        return nullptr;
    setNode(key, defaultNode);
    save();
    // The document holds a clone, so the call that creates the node returns the caller's own one,
    // and later calls return the stored one.
    return defaultNode;
}

int Config::getNodeSize(const std::string& key)
{
    const KZMLNodePtr node = getNode(key);
    return node ? static_cast<int>(node->size()) : 0;
}
