#pragma once

// The pieces of an HTTP/1.0 exchange that need no connection: where a URL
// points, the request text and the length a response header declares.

#include <map>
#include <optional>
#include <string>
#include <string_view>

using HttpHeaders = std::map<std::string, std::string>;

struct HttpTarget
{
    std::string protocol;
    std::string host;
    std::string port;
    std::string path;
    // Encrypted when the scheme asks for it or the port is 443.
    bool tls{false};
};

// A URL the parser refuses gives empty parts (resolving then fails); a host
// without a path asks for "/".
HttpTarget parseHttpTarget(std::string_view url);

struct HttpRequestText
{
    std::string userAgent;
    // Each entry is written as name and value joined as they are: a name that
    // is to give a normal header line ends in ": ".
    HttpHeaders customHeaders;
    // A POST when not empty, else a GET.
    std::string postData;
    bool isJson{false};
};

std::string buildHttpRequest(const HttpTarget& target, const HttpRequestText& text);

// The number after the first "Content-Length: " (exact case): blanks skipped,
// digits up to the first other character, 0 without digits; nothing when the
// header has no such field.
std::optional<int> declaredContentLength(std::string_view header);
