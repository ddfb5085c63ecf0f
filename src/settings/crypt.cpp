/*
 * Obscures texts for storage and does raw RSA on single blocks. encrypt puts a checksum before the
 * data, XORs both with an 8-byte key and encodes the result as base64; decrypt goes the other way
 * and uses the checksum to notice a wrong key. getCryptKey derives that key from a namespace UUID
 * and the key name, so a change to either makes earlier texts unreadable. The RSA setters store
 * the numbers and build OpenSSL keys from them at once, which the block operations then reuse; n
 * and e have to come before d.
 */
#include "settings/crypt.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include "core/appidentity.h"
#include "core/global.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "stdext/base64.h"
#include "stdext/checksum.h"
#include "stdext/math.h"
#include "stdext/string.h"

namespace
{
    Global<Crypt> s_crypt;
}

constinit Crypt& g_crypt = s_crypt.object;

namespace {

// BN_clear_free overwrites the number before freeing it, which matters for d, p and q.
struct BignumDeleter
{
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;

// BN_dec2bn's reading: an optional minus and the leading decimal digits;
// nothing when there are none.
Bignum parseDecimal(const std::string& text)
{
    BIGNUM* bn = nullptr;
    if (BN_dec2bn(&bn, text.c_str()) == 0) {
        BN_free(bn);
        return nullptr;
    }
    return Bignum(bn);
}

void replaceIfGiven(Bignum& part, Bignum&& value)
{
    if (value)
        part = std::move(value);
}

} // namespace

// The parts of the RSA key as the scripts gave them. The factors are kept
// only to answer like the key object always has; the private operation uses
// d alone, which is right whatever p and q hold.
struct Crypt::RsaKey
{
    using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

    Bignum n, e, d, p, q;
    // Null when a needed part is absent or OpenSSL refused the numbers; transform then returns
    // false.
    PkeyPtr publicKey{nullptr, &EVP_PKEY_free};
    PkeyPtr privateKey{nullptr, &EVP_PKEY_free};

    PkeyPtr makePkey(bool withPrivate) const
    {
        PkeyPtr pkey(nullptr, &EVP_PKEY_free);
        // The builder keeps only pointers to the numbers until OSSL_PARAM_BLD_to_param copies
        // them, so they must stay alive and unchanged up to that call.
        std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                                 &OSSL_PARAM_BLD_free);
        if (!builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
            !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) ||
            (withPrivate && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_D, d.get())))
            return pkey;
        std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()),
                                                                       &OSSL_PARAM_free);
        ContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* raw = nullptr;
        if (params && context && EVP_PKEY_fromdata_init(context.get()) == 1 &&
            EVP_PKEY_fromdata(context.get(), &raw, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                              params.get()) == 1)
            pkey.reset(raw);
        return pkey;
    }

    // Built when the parts change, not for every block.
    void rebuild()
    {
        publicKey = n && e ? makePkey(false) : PkeyPtr(nullptr, &EVP_PKEY_free);
        privateKey = n && e && d ? makePkey(true) : PkeyPtr(nullptr, &EVP_PKEY_free);
        // Refused numbers leave entries in the thread's OpenSSL error queue, where later calls
        // would find them.
        ERR_clear_error();
    }

    // One raw block through the public or the private operation; the buffer
    // is only written on success.
    bool transform(uint8_t* buffer, size_t size, bool withPrivate) const
    {
        EVP_PKEY* pkey = withPrivate ? privateKey.get() : publicKey.get();
        if (!pkey)
            return false;
        ContextPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr), &EVP_PKEY_CTX_free);
        if (!context)
            return false;
        std::vector<uint8_t> out(size);
        size_t outSize = out.size();
        const bool ok = withPrivate
            ? EVP_PKEY_decrypt_init(context.get()) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) == 1 &&
                  EVP_PKEY_decrypt(context.get(), out.data(), &outSize, buffer, size) == 1
            : EVP_PKEY_encrypt_init(context.get()) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) == 1 &&
                  EVP_PKEY_encrypt(context.get(), out.data(), &outSize, buffer, size) == 1;
        const bool done = ok && outSize == size;
        if (done)
            std::copy(out.begin(), out.end(), buffer);
        // After a decryption this holds the plaintext, so it is wiped before the vector frees it.
        OPENSSL_cleanse(out.data(), out.size());
        return done;
    }
};

// The default name source is stored here but called only in getCryptKey, so the application name
// and user directory are read when a key is needed, not at construction.
Crypt::Crypt()
    : m_rsa(std::make_unique<RsaKey>())
    , m_namespaceUUID(*stdext::uuid::fromString(DefaultNamespaceUUID))
    , m_keyNameSource([] { return makeKeyName(g_appIdentity.getCompactName(), g_resources.getUserDir()); })
{
#ifdef KVN_CRYPT_NAMESPACE_UUID
    // A build may bind its texts to a namespace of its own.
    if (!setNamespaceUUID(KVN_CRYPT_NAMESPACE_UUID))
        throw std::invalid_argument("KVN_CRYPT_NAMESPACE_UUID is not a UUID");
#endif
}

// Defined here because destroying m_rsa needs the full RsaKey, which the header only declares.
Crypt::~Crypt() = default;

std::string Crypt::makeKeyName(std::string_view compactName, std::string_view userDir)
{
    // Read once: the processor and system names do not change while we run.
    static const std::string platformNames = g_platform.getCPUName() + g_platform.getOSName();
    std::string name(compactName);
    name += platformNames;
    name += userDir;
    return name;
}

// No cached key has to be dropped, as getCryptKey compares the name each time. The source must not
// be empty, since calling an empty std::function throws.
void Crypt::setKeyNameSource(KeyNameSource source)
{
    m_keyNameSource = std::move(source);
}

bool Crypt::setNamespaceUUID(const std::string& text)
{
    const auto id = stdext::uuid::fromString(text);
    if (!id)
        return false;
    m_namespaceUUID = *id;
    return true;
}

// Each flag has its own cache slot, so alternating between the two does not derive anew. The
// machine key follows the current m_machineUUID: make or set that before encrypting with it, or
// the text will not decrypt once it changes.
std::string Crypt::getCryptKey(bool useMachineUUID) const
{
    const stdext::uuid& nameSpace = useMachineUUID ? m_machineUUID : m_namespaceUUID;
    std::string name = m_keyNameSource();
    DerivedKey& derived = m_derivedKeys[useMachineUUID ? 1 : 0];
    if (derived.key.empty() || derived.nameSpace != nameSpace || derived.name != name) {
        const uint64_t x = stdext::uuid::nameBased(nameSpace, name).hash();
        std::string key(8, '\0');
        // Lowest byte first, whatever the machine's byte order: 0x0102030405060708 gives 08 07 06
        // 05 04 03 02 01.
        for (size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<char>(x >> (8 * i));
        derived = DerivedKey{nameSpace, std::move(name), std::move(key)};
    }
    return derived.key;
}

// XOR undoes itself, so the same call serves both directions: 0x41 with key byte 0x20 gives 0x61,
// and a second pass gives 0x41 again. The key repeats; with 8 bytes, buffer[9] uses key[1].
void Crypt::xorCrypt(std::string& buffer, std::string_view key)
{
    // Also keeps the modulo below from dividing by zero.
    if (key.empty())
        return;
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<char>(buffer[i] ^ key[i % key.size()]);
}

std::string Crypt::encrypt(const std::string& data, bool useMachineUUID)
{
    const uint32_t checksum = stdext::adler32(data);
    std::string block;
    block.reserve(data.size() + 4);
    // Lowest byte first, as decrypt reads it: 0x11223344 is stored as 44 33 22 11 before the XOR.
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>(checksum >> (8 * i));
    block += data;
    xorCrypt(block, getCryptKey(useMachineUUID));
    return base64Encode(block);
}

std::string Crypt::decrypt(const std::string& text, bool useMachineUUID)
{
    std::string block = base64Decode(text);
    // Too short to hold the checksum; the reads below would run past the end and substr(4) would
    // throw.
    if (block.size() < 4)
        return {};
    xorCrypt(block, getCryptKey(useMachineUUID));
    uint32_t checksum = 0;
    // The cast to uint8_t stops a byte such as 0x80 from being sign-extended and setting the
    // higher bits.
    for (int i = 0; i < 4; ++i)
        checksum |= static_cast<uint32_t>(static_cast<uint8_t>(block[i])) << (8 * i);
    std::string data = block.substr(4);
    if (checksum != stdext::adler32(data))
        return {};
    return data;
}

std::string Crypt::getMachineUUID()
{
    if (m_machineUUID.isNil())
        m_machineUUID = stdext::uuid::random();
    // The machine-independent key is used because setMachineUUID has to read this text before the
    // machine UUID is known.
    return encrypt(m_machineUUID.toString(), false);
}

bool Crypt::setMachineUUID(const std::string& text)
{
    if (text.empty())
        return false;
    const std::string decrypted = decrypt(text, false);
    // The text form of a UUID is 32 hex digits and 4 hyphens; a failed decrypt is empty and ends
    // here too.
    if (decrypted.size() != 36)
        return false;
    // Thirty-six characters that are not a UUID are refused like any other
    // foreign text instead of throwing into the script.
    const auto id = stdext::uuid::fromString(decrypted);
    if (!id)
        return false;
    m_machineUUID = *id;
    return true;
}

std::string Crypt::genUUID()
{
    return stdext::uuid::random().toString();
}

std::string Crypt::crc32(std::string_view data, bool upperCase) const
{
    std::string text = stdext::dec_to_hex(stdext::crc32(data));
    if (upperCase)
        stdext::toupper(text);
    return text;
}

std::string Crypt::base64Encode(std::string_view data) const
{
    return stdext::base64_encode(data);
}

std::string Crypt::base64Decode(std::string_view text) const
{
    return stdext::base64_decode(text);
}

// With nothing stored yet, n "3233" and an empty e return false and store nothing; once an e is
// there, the same call replaces n alone. A stored d is kept and rebuilt with the new modulus, so a
// new key pair needs rsaSetPrivateKey afterwards. True means the numbers are stored, not that
// OpenSSL accepted them.
bool Crypt::rsaSetPublicKey(const std::string& n, const std::string& e)
{
    Bignum newN = parseDecimal(n);
    Bignum newE = parseDecimal(e);
    // All or nothing: a key left without a modulus or exponent stays as it was.
    if ((!m_rsa->n && !newN) || (!m_rsa->e && !newE))
        return false;
    replaceIfGiven(m_rsa->n, std::move(newN));
    replaceIfGiven(m_rsa->e, std::move(newE));
    m_rsa->rebuild();
    return true;
}

bool Crypt::rsaSetPrivateKey(const std::string& p, const std::string& q, const std::string& d)
{
    Bignum newP = parseDecimal(p);
    Bignum newQ = parseDecimal(q);
    Bignum newD = parseDecimal(d);

    const bool hasPublicKey = m_rsa->n && m_rsa->e;
    // d is taken only when n and e are there, while the factors below are stored without them; a
    // caller that came too early must pass d again.
    if (hasPublicKey && newD) {
        m_rsa->d = std::move(newD);
        m_rsa->rebuild();
    }

    if ((!m_rsa->p && !newP) || (!m_rsa->q && !newQ))
        return false;
    replaceIfGiven(m_rsa->p, std::move(newP));
    replaceIfGiven(m_rsa->q, std::move(newQ));
    // Success means the key can decrypt now, not merely that the factors
    // were stored.
    return hasPublicKey && m_rsa->d;
}

int Crypt::rsaGetSize() const
{
    // Bits rounded up to whole bytes: 3233 has 12 bits, so the size is 2.
    return m_rsa->n ? BN_num_bytes(m_rsa->n.get()) : 0;
}

bool Crypt::rsaEncrypt(uint8_t* buffer, size_t size)
{
    // With a 2048-bit modulus only a size of 256 passes, so shorter data must be filled up to the
    // full block by the caller.
    if (rsaGetSize() == 0 || size != static_cast<size_t>(rsaGetSize()) || !m_rsa->e)
        return false;
    const bool ok = m_rsa->transform(buffer, size, false);
    if (!ok)
        ERR_clear_error();
    return ok;
}

bool Crypt::rsaDecrypt(uint8_t* buffer, size_t size)
{
    if (rsaGetSize() == 0 || size != static_cast<size_t>(rsaGetSize()) || !m_rsa->e || !m_rsa->d)
        return false;
    const bool ok = m_rsa->transform(buffer, size, true);
    if (!ok)
        ERR_clear_error();
    return ok;
}
