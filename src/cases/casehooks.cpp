/*
 * Every call returns the same static CaseHooks, built on first use.
 */
#include "cases/casehooks.h"

namespace cases {

CaseHooks &caseHooks()
{
    static CaseHooks hooks;
    return hooks;
}

} // namespace cases
