/*
 * Builds a throwaway certificate chain with OpenSSL: a self-signed authority, then a server
 * certificate signed with the authority's key, both returned as PEM text with the server's key.
 * Each certificate goes through the same order: fields first, then extensions, then the signature,
 * because the signature covers all that was set before it. A step guarded by check throws
 * std::runtime_error on failure, and the owning pointers free what was built so far. The
 * authority's private key is not returned, so nothing more can be signed once the call ends.
 */
#include "http/testauthority.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// The free function is a template argument, so the deleter holds no state and can't be left unset.
template<typename T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test authority: ") + what);
}

KeyPtr makeKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

// The value uses OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag. X509_add_ext stores a copy, so the extension made here still has to be freed.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting an hour in the past keeps the certificate valid for a clock that runs slightly
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The name belongs to the certificate and is edited in place. Without an issuer it serves as
    // the issuer name too, so it has to be filled in first.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

// `write` puts one PEM block into the memory stream.
template<typename Write>
std::string pemText(Write&& write, const char* what)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get()) == 1, what);
    char* data = nullptr;
    // The data still belongs to the stream, so it is copied into the string before the stream is
    // freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string toPem(X509* cert)
{
    return pemText([cert](BIO* bio) { return PEM_write_bio_X509(bio, cert); }, "certificate text");
}

std::string toPem(EVP_PKEY* key)
{
    return pemText([key](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); },
                   "key text");
}

} // namespace

TestAuthority makeTestAuthority(const std::string& serverName)
{
    const KeyPtr caKey = makeKey();
    CertPtr ca = makeCertificate(caKey.get(), "korvalin test authority", nullptr, nullptr, 1);
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // X509_sign returns the signature's length, and 0 on failure.
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "signing the authority");

    const KeyPtr serverKey = makeKey();
    CertPtr server = makeCertificate(serverKey.get(), serverName.c_str(), ca.get(), caKey.get(), 2);
    addExtension(server.get(), ca.get(), NID_basic_constraints, "CA:FALSE");
    addExtension(server.get(), ca.get(), NID_subject_alt_name, ("DNS:" + serverName).c_str());
    check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "signing the server");

    return {toPem(ca.get()), toPem(server.get()), toPem(serverKey.get())};
}
