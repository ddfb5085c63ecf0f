/*
 * Makes a P-256 key and a self-signed certificate in memory with OpenSSL, then signs server
 * certificates with that key. The constructor keeps the authority's PEM text, and issue() makes a
 * new key and certificate on each call, borrowing the authority's certificate as issuer and its
 * key to sign. Both build on newCertificate() and addExtension(). Names and extensions must be set
 * before X509_sign, because the signature covers them.
 */
#include "common/testca.h"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

void check(bool ok, const char* step)
{
    if (!ok)
        throw std::runtime_error(std::string("test CA: ") + step + " failed");
}

std::string certificateText(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, which has no terminating NUL, so the text is
    // copied by its size before the BIO is freed.
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(bio);
    return text;
}

std::string keyText(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(bio);
    return text;
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    // X509_add_ext appends a copy (-1 means at the end), so the extension made here is still ours
    // to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* newCertificate(EVP_PKEY* key, const char* commonName, long serial)
{
    X509* certificate = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

} // namespace

struct TestCa::Keys
{
    EVP_PKEY* key{nullptr};
    X509* certificate{nullptr};
};

TestCa::TestCa(const std::string& name) : m_keys(new Keys)
{
    m_keys->key = EVP_EC_gen("P-256");
    check(m_keys->key != nullptr, "CA key");
    m_keys->certificate = newCertificate(m_keys->key, name.c_str(), 1);
    // Issuer and subject are the same name, which together with signing by its own key makes this
    // a self-signed root.
    X509_set_issuer_name(m_keys->certificate, X509_get_subject_name(m_keys->certificate));
    addExtension(m_keys->certificate, m_keys->certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(m_keys->certificate, m_keys->certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    check(X509_sign(m_keys->certificate, m_keys->key, EVP_sha256()) > 0, "CA signature");
    m_certificatePem = certificateText(m_keys->certificate);
}

TestCa::~TestCa()
{
    X509_free(m_keys->certificate);
    EVP_PKEY_free(m_keys->key);
    delete m_keys;
}

TlsIdentity TestCa::issue(const std::vector<std::string>& subjectAltNames) const
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "server key");
    // Shared by all authorities in the process: the first server certificate gets 101, the next
    // 102, while an authority's own is 1.
    static long serial = 100;
    X509* certificate = newCertificate(key, "korvalin test server", ++serial);
    X509_set_issuer_name(certificate, X509_get_subject_name(m_keys->certificate));
    std::string names;
    for (const std::string& name : subjectAltNames)
        names += (names.empty() ? "" : ",") + name;
    addExtension(certificate, m_keys->certificate, NID_subject_alt_name, names);
    addExtension(certificate, m_keys->certificate, NID_ext_key_usage, "serverAuth");
    check(X509_sign(certificate, m_keys->key, EVP_sha256()) > 0, "server signature");
    // The server's certificate comes first and its issuer after it, the order a TLS server's chain
    // needs.
    TlsIdentity identity{certificateText(certificate) + m_certificatePem, keyText(key)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}
