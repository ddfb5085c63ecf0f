#pragma once

// A certificate authority made for one test run, and server identities it
// signs, all in PEM text.

#include <string>
#include <vector>

struct TlsIdentity
{
    std::string certificatePem;
    std::string privateKeyPem;
};

class TestCa
{
public:
    explicit TestCa(const std::string& name = "korvalin test CA");
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    const std::string& certificatePem() const { return m_certificatePem; }
    // A server certificate for the names, e.g. {"DNS:localhost", "IP:127.0.0.1"}.
    TlsIdentity issue(const std::vector<std::string>& subjectAltNames) const;

private:
    struct Keys;
    Keys* m_keys;
    std::string m_certificatePem;
};
