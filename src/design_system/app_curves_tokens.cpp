/*
 * Builds the shared ease-in-out easing curve as one cubic Bézier segment running from (0,0) to
 * (1,1).
 */
#include "design_system/app_curves_tokens.h"

#include <QPointF>

QEasingCurve AppCurves::defaultCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}
