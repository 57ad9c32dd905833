#pragma once

// Readies what the kit's widgets draw with: the compiled-in icons
// (":/Warn.png" and the rest) and stand-ins for the kit's fonts. Every
// widget of the kit calls it when it is made; safe to call any number of
// times.
//
// The resource object sits in a static library, where the linker would
// drop its initialiser because nothing refers to it; calling this refers
// to it.
void initWidgetResources();
