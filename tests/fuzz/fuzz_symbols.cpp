// The symbol table of the symbol palette (set_info/zifu.INI): any table makes its palette
// without a fault and without more buttons than the palette holds.
#include "fuzzsupport.h"

#include "templates/w_zifu.h"

#include <QPushButton>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    fuzz::put(QStringLiteral("set_info/zifu.INI"), fuzz::bytes(data, size));
    w_zifu *palette = w_zifu::instance();
    fuzz::check(palette->C_String.size() <= 2000, "more buttons than a palette holds");
    palette->C_String_Click(int(palette->C_String.size()) - 1);
    delete palette;
    return 0;
}
