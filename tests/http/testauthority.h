#pragma once

#include <string>

// A certificate authority made for one test run, and a server certificate
// it signs; everything in PEM text.
struct TestAuthority
{
    std::string caCertificate;
    std::string serverCertificate;
    std::string serverKey;
};

// `serverName` goes into the server certificate's subject alternative name.
TestAuthority makeTestAuthority(const std::string& serverName);
