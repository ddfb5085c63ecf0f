#pragma once

#include <string>

#include "kzml/declarations.h"
#include "lua/luaobject.h"

// A named effect of a particle description: its "Effect" node, kept whole
// and read again by every effect made of it, so that the particle types
// its emitters name need only exist by then.
class ParticleEffectType : public LuaObject
{
public:
    // Takes a copy of the node and reads its name and description.
    void load(const KZMLNodePtr& node);

    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const KZMLNodePtr& getNode() const { return m_node; }

private:
    std::string m_name;
    std::string m_description;
    KZMLNodePtr m_node;
};
