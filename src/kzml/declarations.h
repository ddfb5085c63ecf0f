/*
 * Declares the KZML classes and shared-pointer aliases, so headers need no full definitions.
 */
#pragma once

#include <memory>
#include <vector>

class KZMLNode;
class KZMLDocument;
class KZMLParser;
class KZMLEmitter;
class KZMLException;

using KZMLNodePtr = std::shared_ptr<KZMLNode>;
using KZMLDocumentPtr = std::shared_ptr<KZMLDocument>;
using KZMLNodeList = std::vector<KZMLNodePtr>;
