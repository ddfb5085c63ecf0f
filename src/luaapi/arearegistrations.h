#pragma once

// One registration function per area of the framework's Lua interface, each
// defined in its own file of this folder. registerFrameworkLuaApi() calls
// them in the order the tables and classes must appear.
namespace luaapi {

void registerGlobalFunctions();
void registerPlatformLuaApi();
// g_app: the Application block first, the GraphicalApplication block later.
void registerApplicationLuaApi();
void registerGraphicalApplicationLuaApi();
void registerCryptLuaApi();
void registerClockLuaApi();
void registerConfigManagerLuaApi();
void registerLoggerLuaApi();
// g_modules and the class Module.
void registerModulesLuaApi();
void registerDispatcherLuaApi();
void registerResourcesLuaApi();
void registerStatsLuaApi();
void registerProxyLuaApi();
// g_http; the class LoginHttp.
void registerHttpLuaApi();
void registerConfigLuaClass();
void registerEventLuaClasses();
void registerWindowLuaApi();
// g_mouse: named cursors and the cursor stack.
void registerMouseLuaApi();
// g_graphics: the GL implementation's names and the viewport.
void registerGraphicsLuaApi();
// g_textures: preloading, the cache and the live reload.
void registerTexturesLuaApi();
// g_fonts: importing fonts by file.
void registerFontsLuaApi();
// g_shaders and the classes ShaderProgram and PainterShaderProgram.
void registerShadersLuaApi();
// The classes Connection, Protocol, InputMessage and OutputMessage.
void registerNetworkLuaApi();
// g_sounds and the classes SoundSource, CombinedSoundSource,
// StreamSoundSource, SoundEffect and SoundChannel.
void registerSoundLuaApi();
// g_ui and the class UIWidget.
void registerUiLuaApi();
// The text and font methods of UIWidget, after the class.
void registerUIWidgetTextLuaApi();
// The style rows of g_ui and UIWidget (after the class).
void registerUiStyleLuaApi();
// UIWidget's drawing rows: background, borders, icon, image, opacity,
// rotation, shader; g_ui's debug boxes.
void registerUiWidgetDrawingLuaApi();
// The layout classes and the widget's layout and anchor rows.
void registerUiLayoutsLuaApi();
// g_ui's kzui loading and input rows; the input rows of UIWidget.
void registerUiInputLuaApi();
// UIWidget's CSS box rows: display, placement, html id, margins.
void registerUiHtmlLuaApi();
// g_html and the widget rows that add HTML fragments and query documents.
void registerHtmlDocumentsLuaApi();
// UIWidget's small accessors, edge offsets and HTML condition.
void registerUiWidgetAccessorsLuaApi();
// g_particles: particle descriptions and their effect types.
void registerParticlesLuaApi();
// The class ParticleEffectType.
void registerParticleEffectTypeLuaClass();
// The text editor class UITextEdit (after UIWidget).
void registerUiTextEditLuaClass();
// The widget class UIQrCode (after UIWidget).
void registerUiQrCodeLuaClass();
// The widget class UIParticles (after UIWidget).
void registerUiParticlesLuaClass();

} // namespace luaapi
