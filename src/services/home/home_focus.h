#pragma once

/// The documents behind one figure of the dashboard home, which My items can be narrowed to.
enum class HomeFocus { bills, eobs, billsWithoutEob, billsNeedingReview };
