/*
 * Builds documents from a file or a stream and writes them back. Both parse forms create an empty
 * document, name its source and then let the parser fill it; saving renders the whole tree to text
 * before anything is written.
 */
#include "kzml/kzmldocument.h"

#include <istream>
#include <memory>
#include <utility>

#include "kzml/kzmlemitter.h"
#include "kzml/kzmlparser.h"
#include "resources/resourcemanager.h"

KZMLDocumentPtr KZMLDocument::create()
{
    auto doc = std::make_shared<KZMLDocument>();
    doc->setTag("doc");
    return doc;
}

KZMLDocumentPtr KZMLDocument::parse(const std::string& fileName)
{
    const std::string path = g_resources.resolvePath(fileName);
    std::string contents = g_resources.readFileContents(path);
    auto doc = std::make_shared<KZMLDocument>();
    // Set before parsing, since an exception made from the document takes the file name from here.
    doc->setSource(path);
    // An empty file reads as a stream already at its end.
    const bool readable = !contents.empty();
    KZMLParser(doc, std::move(contents), readable).parse();
    return doc;
}

KZMLDocumentPtr KZMLDocument::parse(std::istream& in, const std::string& source)
{
    auto doc = std::make_shared<KZMLDocument>();
    doc->setSource(source);
    KZMLParser(doc, in).parse();
    return doc;
}

std::string KZMLDocument::emit() const
{
    // Depth -1 skips the root's own line, so its children start at column 0.
    return KZMLEmitter::emitNode(*this, -1) + "\n";
}

bool KZMLDocument::save(const std::string& fileName)
{
    const std::string text = emit();
    // The source changes whether or not the write succeeds.
    setSource(fileName);
    return g_resources.writeFileContents(fileName, text);
}
