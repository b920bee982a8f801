#pragma once

#include <QEasingCurve>

/// Animation curves shared by the views.
struct AppCurves {
    /// The standard ease-in-out curve: cubic Bézier (0.42, 0) (0.58, 1).
    static QEasingCurve defaultCurve();
};
