/*
 * Takes a snapshot of the preferences that can be compared with an earlier one.
 */
#include "host/TerminalPreferenceSignature.h"

#include "preferences/TerminalPreferences.h"

TerminalPreferenceSignature TerminalPreferenceSignature::of(const TerminalPreferences &preferences)
{
    // The values are matched to the fields by position, so this order must follow the struct's
    // declaration. Two neighbouring opacities swapped here would still compile.
    return {preferences.skin(),          preferences.fontFamily(),       preferences.fallbackFontFamilies(),
            preferences.fontSize(),      preferences.lineHeight(),       preferences.glassEnabled(),
            preferences.glassMaterial(), preferences.glassOpacity(),     preferences.windowOpacity(),
            preferences.terminalOpacity(), preferences.tintOpacity(),    preferences.optionAsMeta(),
            preferences.mouseReporting(), preferences.scrollbackLines(), preferences.imageCacheMegabytes(),
            preferences.cursorShape(),   preferences.cursorBlink()};
}
