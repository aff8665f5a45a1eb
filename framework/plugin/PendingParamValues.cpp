/*
 * Sizes the slot table once; a negative count is taken as zero, leaving no slots.
 */
#include "framework/plugin/PendingParamValues.h"

#include <algorithm>

namespace fw
{

PendingParamValues::PendingParamValues(int count)
    : mCount(std::max(count, 0)), mSlots(std::make_unique<Slot[]>(static_cast<std::size_t>(mCount)))
{
}

} // namespace fw
