#pragma once

#include "Support/Settle.hpp"
#include "Cleanup/CleanupFixtures.hpp"
#include "DesignTesting.hpp"

#include "Presentation/CleanupTrustSummary.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVText.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <string>

#include <gtest/gtest.h>
#include <vector>

// Reading what the cleanup and Activity widgets draw.
namespace korvane::desktop::testing {

inline const std::string viewHome = "/home/me";

// Every text the widget and its children draw, KVText, labels and painted rows alike, in creation order.
inline QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    for (auto* child : root.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&root)) continue;
        if (auto* text = qobject_cast<KVText*>(child)) texts << text->text();
        else if (auto* label = qobject_cast<QLabel*>(child)) texts << label->text();
        else if (auto* list = qobject_cast<KVRowList*>(child))
            for (const auto& row : list->rows()) {
                for (const auto& part : {row.title, row.detail, row.size})
                    if (!part.isEmpty()) texts << part;
            }
    }
    return texts;
}

// What a tooltip reads on screen: rich text as rendered, plain text as it stands.
inline QString shownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

inline QString shownToolTip(const QWidget& widget) { return shownToolTip(widget.toolTip()); }

inline bool shows(const QWidget& root, const QString& text) { return shownTexts(root).contains(text); }

template <class Widget = QWidget>
Widget* named(const QWidget& root, const QString& objectName)
{
    return root.findChild<Widget*>(objectName);
}

// `widget` in a window of `size`, left to settle its layout and animations, then grabbed and
// saved as <temp>/korvane-review-views/<file>.png for a person to look at.
inline QImage shoot(QWidget& widget, QSize size, const QString& file)
{
    useDesignFonts();
    QWidget* previousParent = widget.parentWidget();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&widget);
    window.resize(size);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    EXPECT_TRUE(waitUntilStill(window)) << file.toStdString() << " kept moving";
    const QImage image = window.grab().toImage();
    const QString folder = QDir::temp().filePath(QStringLiteral("korvane-review-views"));
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + file + QStringLiteral(".png"));
    layout->removeWidget(&widget);
    widget.setParent(previousParent);
    return image;
}

// One project per group at /w/<name>, with `folders` candidates of `bytesEach` bytes each.
inline CleanupReviewItem reviewItem(const std::string& name, const std::vector<std::string>& folders,
                                    std::uint64_t bytesEach = 1000, records::Date createdAt = records::Date{700'000'000},
                                    std::vector<safety::ProtectedPathReason> kept = {})
{
    auto record = project(name, name, "main", "/w/" + name);
    std::vector<std::string> paths;
    for (const auto& folder : folders) paths.push_back("/w/" + name + "/" + folder);
    return {record, plan(record, paths, createdAt, bytesEach, std::move(kept))};
}

inline CleanupTrustSummary summaryOf(const CleanupReview& review) { return CleanupTrustSummary(review, {}, viewHome); }

} // namespace korvane::desktop::testing
