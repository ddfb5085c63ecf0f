#pragma once

class UIStyleKeyRegistry;

// One function per file of style keys, each defined in that file;
// uiStyleKeys() calls every one once. A file that brings keys adds its
// declaration here and its call in uistylekeys.cpp, one line each.
namespace uistylekeys {

// The base keys: Lua fields aside, colours, geometry, states, background,
// icon, borders and draw orders (uiwidgetstylekeys.cpp).
void registerBaseStyleKeys(UIStyleKeyRegistry& registry);
// The image keys (uiwidgetimagestyle.cpp).
void registerImageStyleKeys(UIStyleKeyRegistry& registry);
// "layout" and the "anchors." keys (uilayoutstyle.cpp).
void registerLayoutStyleKeys(UIStyleKeyRegistry& registry);
// "events": the text-event listeners (uiwidgetinputstylekeys.cpp).
void registerInputStyleKeys(UIStyleKeyRegistry& registry);
// The text keys: content, alignment, wrapping, auto-size, fonts, scale,
// CSS wrap options and the overflow cut (uiwidgettextstyle.cpp).
void registerTextStyleKeys(UIStyleKeyRegistry& registry);
// The CSS box, flex and position keys, "width" and "height" among them
// (uiwidgetcssstyle.cpp).
void registerCssStyleKeys(UIStyleKeyRegistry& registry);
// The text editor's keys: its content, flags, colours, selection and
// placeholder (uitexteditstyle.cpp).
void registerTextEditStyleKeys(UIStyleKeyRegistry& registry);

} // namespace uistylekeys
