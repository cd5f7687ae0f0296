// The tool box's program table (set_info/tools.ini): any table makes the box without a fault.
#include "fuzzsupport.h"

#include "frame/tools/w_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    fuzz::put(QStringLiteral("set_info/tools.ini"), fuzz::bytes(data, size));
    w_tools box;
    for (int i = 0; i < w_tools::kCount; ++i)
        box.toolPath(i);
    return 0;
}
