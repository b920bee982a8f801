#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <vector>

/// How every view shows one flag type: its names, severity word, icon and the colour each view
/// draws it in.
struct FlagTypeInfo {
    QString type;
    QString title; // display name: card, chart legend, summary panel
    QString severity; // "Warning", "Critical", "Moderate"; "Unknown" for other types
    QString notificationTitle; // title of the audit's notification for the type: its plain title
    QString icon; // Material icon name
    QColor cardColor; // the flag card's accent
    QColor chartColor; // the distribution chart's bar and legend
    QString chartLabel; // axis label under the bar; empty: the type has no bar
    QColor reportColor; // reports: the type text
    QColor reportRowColor; // reports: the fill of the type's row
    bool known = false; // one of the types below
    QString why; // plain-language explanation for the card; empty only for unknown types
    QString whatToDo; // what the patient can do about it; empty only for unknown types
};

/// The flag types the program knows, in one table used by the audit, the reports and the flag views.
class FlagTypeTable {
public:
    /// The known types, in the chart's order.
    static const std::vector<FlagTypeInfo> &known();
    /// The types an audit can write, in the order the findings view offers them.
    static const std::vector<QString> &writtenByAudit();
    /// The record of the type (compared exactly); any other text gets a grey record titled with the
    /// text itself, severity "Unknown", no bar.
    static FlagTypeInfo find(QStringView type);
};
