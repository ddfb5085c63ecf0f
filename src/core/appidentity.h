#pragma once

// The application's names. The per-user directory, the machine-bound key
// and the window title are made of them, so the services read this one
// store rather than keeping defaults or callbacks of their own; the
// application (and scripts through g_app) write it.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class AppIdentity
{
public:
    static constexpr std::string_view DefaultOrganizationName = "ulvrik";
    static constexpr std::string_view DefaultName = "Korvalin - Brenmoor";
    static constexpr std::string_view DefaultCompactName = "korvalin";

    std::string getOrganizationName() const { return read(m_organizationName); }
    std::string getName() const { return read(m_name); }
    std::string getCompactName() const { return read(m_compactName); }

    void setOrganizationName(std::string_view name) { write(m_organizationName, name); }
    void setName(std::string_view name) { write(m_name, name); }
    void setCompactName(std::string_view name) { write(m_compactName, name); }

    // Grows with every change, so what is derived from the names can be
    // cached and rebuilt when they change.
    uint64_t getRevision() const
    {
        std::lock_guard lock(m_mutex);
        return m_revision;
    }

    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_organizationName = DefaultOrganizationName;
        m_name = DefaultName;
        m_compactName = DefaultCompactName;
        ++m_revision;
    }

private:
    std::string read(const std::string& field) const
    {
        std::lock_guard lock(m_mutex);
        return field;
    }

    void write(std::string& field, std::string_view value)
    {
        std::lock_guard lock(m_mutex);
        field = value;
        ++m_revision;
    }

    mutable std::mutex m_mutex;
    std::string m_organizationName{DefaultOrganizationName};
    std::string m_name{DefaultName};
    std::string m_compactName{DefaultCompactName};
    uint64_t m_revision{0};
};

extern AppIdentity& g_appIdentity;
