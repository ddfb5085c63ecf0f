#pragma once

// g_crypt: values obscured for storage with a key bound to this machine and
// user account, the machine UUID, and the raw RSA key of the game login.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "stdext/uuid.h"

class Crypt
{
public:
    // The built-in namespace of the machine-independent key. Texts encrypted
    // with it must stay readable by later versions, so it never changes; a
    // build or script may choose its own through setNamespaceUUID.
    static constexpr std::string_view DefaultNamespaceUUID = "ebef6197-09ee-4cb5-9e2a-c8001d902163";

    Crypt();
    ~Crypt();
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    std::string encrypt(const std::string& data, bool useMachineUUID = true);
    // The data, or the empty string when the text is not one of ours.
    std::string decrypt(const std::string& text, bool useMachineUUID = true);

    // 8 raw bytes derived from the namespace and the key name; derived again
    // only when one of them has changed.
    std::string getCryptKey(bool useMachineUUID) const;
    static void xorCrypt(std::string& buffer, std::string_view key);

    // The machine UUID encrypted with the machine-independent key, made
    // first when there is none yet.
    std::string getMachineUUID();
    // Takes over a text made by getMachineUUID; false for anything else.
    bool setMachineUUID(const std::string& text);
    std::string genUUID();

    // False (keeping the old namespace) for a text that is not a UUID.
    bool setNamespaceUUID(const std::string& text);
    std::string getNamespaceUUID() const { return m_namespaceUUID.toString(); }

    // The texts the key is bound to, concatenated with nothing between them:
    // the application's compact name, the processor name, the OS name and the
    // user directory. The default source reads them from g_appIdentity and
    // g_resources; tests install fixed names.
    using KeyNameSource = std::function<std::string()>;
    void setKeyNameSource(KeyNameSource source);
    static std::string makeKeyName(std::string_view compactName, std::string_view userDir);

    std::string crc32(std::string_view data, bool upperCase = false) const;
    std::string base64Encode(std::string_view data) const;
    std::string base64Decode(std::string_view text) const;

    // Decimal texts. A text that is not a number keeps that part of the key;
    // the result is false when the key then lacks a part it needs.
    bool rsaSetPublicKey(const std::string& n, const std::string& e);
    // Needs the public key first.
    bool rsaSetPrivateKey(const std::string& p, const std::string& q, const std::string& d);
    // The modulus length in bytes; 0 before a public key is set.
    int rsaGetSize() const;
    // Raw RSA (no padding) of exactly rsaGetSize bytes, in place. False for
    // another size, a block not below the modulus, or no key.
    bool rsaEncrypt(uint8_t* buffer, size_t size);
    bool rsaDecrypt(uint8_t* buffer, size_t size);

private:
    struct RsaKey;

    // The last key made for one flag, with what it was made from.
    struct DerivedKey
    {
        stdext::uuid nameSpace;
        std::string name;
        std::string key;
    };

    stdext::uuid m_machineUUID;
    std::unique_ptr<RsaKey> m_rsa;
    stdext::uuid m_namespaceUUID;
    KeyNameSource m_keyNameSource;
    mutable DerivedKey m_derivedKeys[2];
};

extern Crypt& g_crypt;
