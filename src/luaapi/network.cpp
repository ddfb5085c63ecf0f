/*
 * Covers networking for scripts in two separately called parts. The first publishes the g_proxy
 * singleton, and the second builds the classes Server, Connection, Protocol, InputMessage and
 * OutputMessage. A script can make protocols and messages itself, then pass data through a
 * protocol's send and recv. Protocol also serves as the Lua base of the client's ProtocolGame.
 */
#include "luaapi/arearegistrations.h"

#include <memory>

#include "lua/luabinder.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "net/proxymanager.h"
#include "net/server.h"

void luaapi::registerProxyLuaApi()
{
    // The proxy list belongs to this single manager, so a clear from one script also removes the
    // proxies that another script added.
    g_lua.bindSingletonFunctions("g_proxy", &g_proxy, {
        {"addProxy", &ProxyManager::addProxy},
        {"removeProxy", &ProxyManager::removeProxy},
        {"clear", &ProxyManager::clear},
        {"setMaxActiveProxies", &ProxyManager::setMaxActiveProxies},
        {"getProxies", &ProxyManager::getProxies},
        {"getProxiesDebugInfo", &ProxyManager::getProxiesDebugInfo},
        {"getPing", &ProxyManager::getPing},
    });
}

void luaapi::registerNetworkLuaApi()
{
    g_lua.registerClass<Server>();
    // Server objects are made by the class's own create function, unlike the protocol and message
    // classes below, whose create rows call make_shared directly.
    g_lua.bindClassFunctions<Server>({
        {"create", &Server::create},
        {"close", &Server::close},
        {"isOpen", &Server::isOpen},
        {"acceptNext", &Server::acceptNext},
    });

    g_lua.registerClass<Connection>();
    // Only the address can be read, and there is no create row. A script gets a connection from
    // elsewhere, for example from a protocol's getConnection.
    g_lua.bindClassFunctions<Connection>({
        {"getIp", &Connection::getIp},
    });

    // send and recv are virtual: a game protocol answers with its own.
    g_lua.registerClass<Protocol>();
    // Classes that name Protocol as their Lua base inherit these rows, so removing or renaming one
    // also affects scripts that work with ProtocolGame.
    g_lua.bindClassFunctions<Protocol>({
        {"create", [] { return std::make_shared<Protocol>(); }},
        {"connect", &Protocol::connect},
        {"disconnect", &Protocol::disconnect},
        {"isConnected", &Protocol::isConnected},
        {"isConnecting", &Protocol::isConnecting},
        {"getConnection", &Protocol::getConnection},
        {"setConnection", &Protocol::setConnection},
        {"send", &Protocol::send},
        {"recv", &Protocol::recv},
        {"setXteaKey", &Protocol::setXteaKey},
        {"getXteaKey", &Protocol::getXteaKey},
        {"generateXteaKey", &Protocol::generateXteaKey},
        {"enableXteaEncryption", &Protocol::enableXteaEncryption},
        {"enabledSequencedPackets", &Protocol::enabledSequencedPackets},
        {"enableChecksum", &Protocol::enableChecksum},
    });

    g_lua.registerClass<InputMessage>();
    // Lua numbers carry no width, so every integer size has its own function, and a script must
    // read fields with the sizes and order in which they were written. A value written with addU16
    // is read back with getU16, for instance, and using getU8 would leave later reads out of step.
    g_lua.bindClassFunctions<InputMessage>({
        {"create", [] { return std::make_shared<InputMessage>(); }},
        {"setBuffer", &InputMessage::setBuffer},
        {"getBuffer", &InputMessage::getBuffer},
        {"skipBytes", &InputMessage::skipBytes},
        {"getU8", &InputMessage::getU8},
        {"getU16", &InputMessage::getU16},
        {"getU32", &InputMessage::getU32},
        {"getU64", &InputMessage::getU64},
        {"getString", &InputMessage::getString},
        {"peekU8", &InputMessage::peekU8},
        {"peekU16", &InputMessage::peekU16},
        {"peekU32", &InputMessage::peekU32},
        {"peekU64", &InputMessage::peekU64},
        {"decryptRsa", &InputMessage::decryptRsa},
        {"getReadSize", &InputMessage::getReadSize},
        {"getUnreadSize", &InputMessage::getUnreadSize},
        {"getMessageSize", &InputMessage::getMessageSize},
        {"eof", &InputMessage::eof},
    });

    g_lua.registerClass<OutputMessage>();
    // The add functions mirror the get functions of InputMessage for U8, U16, U32, U64 and
    // strings. addBytes and addPaddingBytes have no reader of the same name there. A new field
    // type usually needs a row in both tables.
    g_lua.bindClassFunctions<OutputMessage>({
        {"create", [] { return std::make_shared<OutputMessage>(); }},
        {"setBuffer", &OutputMessage::setBuffer},
        {"getBuffer", &OutputMessage::getBuffer},
        {"reset", &OutputMessage::reset},
        {"addU8", &OutputMessage::addU8},
        {"addU16", &OutputMessage::addU16},
        {"addU32", &OutputMessage::addU32},
        {"addU64", &OutputMessage::addU64},
        {"addString", &OutputMessage::addString},
        {"addBytes", &OutputMessage::addBytes},
        {"addPaddingBytes", &OutputMessage::addPaddingBytes},
        {"encryptRsa", &OutputMessage::encryptRsa},
        {"getMessageSize", &OutputMessage::getMessageSize},
        {"setMessageSize", &OutputMessage::setMessageSize},
        {"getWritePos", &OutputMessage::getWritePos},
        {"setWritePos", &OutputMessage::setWritePos},
    });
}
