/*
 * Gives scripts the style functions of g_ui and the style rows of UIWidget. importStyle goes
 * through a small wrapper type, because its second argument counts as true when a script omits it;
 * the other rows are plain member pointers.
 */
#include "luaapi/arearegistrations.h"

#include <string>

#include "kzml/kzmlnode.h"
#include "kzml/luakzmlcasts.h"
#include "lua/luabinder.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    // A boolean argument that is true when the script leaves it out.
    struct TrueUnlessGiven
    {
        bool value = true;
    };

    // Lua's false is not nil, so an explicit false reaches the bool conversion and stays false,
    // while nil gives true.
    bool luavalue_cast(int index, TrueUnlessGiven& flag)
    {
        if (g_lua.isNil(index)) {
            flag.value = true;
            return true;
        }
        // The leading :: is needed: an unqualified name would stop at this namespace's own
        // overload, which takes no bool.
        return ::luavalue_cast(index, flag.value);
    }
} // namespace

void luaapi::registerUiStyleLuaApi()
{
    g_lua.bindSingletonFunctions("g_ui", &g_ui, {
        {"importStyle", [](const std::string& file, TrueUnlessGiven checkDeviceStyles) {
             return g_ui.importStyle(file, checkDeviceStyles.value);
         }},
        {"getStyle", &UIManager::getStyle},
        {"getStyleName", &UIManager::getStyleName},
        {"getStyleClass", &UIManager::getStyleClass},
        {"clearStyles", &UIManager::clearStyles},
    });
    g_lua.bindClassFunctions<UIWidget>({
        {"setStyle", &UIWidget::setStyle},
        {"getChildByStyleName", &UIWidget::getChildByStyleName},
        {"recursiveGetChildrenByStyleName", &UIWidget::recursiveGetChildrenByStyleName},
    });
}
