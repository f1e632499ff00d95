/*
 * Finds the places where a search text occurs in prepared pages and gives the dialog that asks for
 * the text. FindOnPage measures one rectangle per match, in item and line order. FindNextHit steps
 * from a hit to the next or previous one, naming a hit by page index and ordinal on that page. It
 * searches each page again at every step.
 */
#include "reportengine/preview/PreviewSearch.h"
#include "reportengine/preview/PreviewTexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <climits>

#include "reportengine/pages/PreparedPages.h"
#include "reportengine/render/FontMapping.h"

namespace reportengine {

namespace {

// A match's left edge is the item's X, plus the line's X, plus the width of the text before it;
// its top is the baseline less the font ascent.
std::vector<QRectF> HitsInItem(const PreparedItem& item, const SearchQuery& query) {
    std::vector<QRectF> hits;
    const Qt::CaseSensitivity cs = query.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QFontMetricsF metrics(FontFor(item.Font));
    const bool rotated = item.Rotation % 360 != 0;
    for (const TextLine& line : item.Lines) {
        // The next search starts after the whole match, so matches don't overlap: "aa" in "aaaa"
        // gives hits at 0 and 2.
        for (qsizetype at = line.Text.indexOf(query.Text, 0, cs); at >= 0;
             at = line.Text.indexOf(query.Text, at + query.Text.size(), cs)) {
            // A match on a turned item still adds its own rectangle, so ordinals keep counting
            // matches.
            if (rotated) {  // the item's own box is close enough for a turned text
                hits.emplace_back(item.X, item.Y, item.W, item.H);
                continue;
            }
            const double x = item.X + line.X + metrics.horizontalAdvance(line.Text.left(at));
            const double w = metrics.horizontalAdvance(line.Text.mid(at, query.Text.size()));
            hits.emplace_back(x, item.Y + line.Baseline - metrics.ascent(), w,
                              metrics.ascent() + metrics.descent());
        }
    }
    return hits;
}

int CountOnPage(const TfrxPreparedPages& pages, int index, const SearchQuery& query) {
    auto page = pages.Page(index);
    return page ? int(FindOnPage(*page, query).size()) : 0;
}

}  // namespace

std::vector<QRectF> FindOnPage(const PreparedPage& page, const SearchQuery& query) {
    std::vector<QRectF> hits;
    if (query.Empty())
        return hits;
    for (const PreparedItem& item : page.Items) {
        if (item.Lines.empty())
            continue;
        std::vector<QRectF> more = HitsInItem(item, query);
        hits.insert(hits.end(), more.begin(), more.end());
    }
    return hits;
}

SearchHit FindNextHit(const TfrxPreparedPages& pages, const SearchQuery& query, SearchHit from,
                      bool forward) {
    const int count = pages.Count();
    if (query.Empty() || count == 0)
        return {};
    if (forward) {
        // From {2,1} on a page with 2 hits, ordinal 2 fails there and the search moves on to
        // ordinal 0 of page 3.
        int page = from.Valid() ? from.Page : 0;
        int ordinal = from.Valid() ? from.Ordinal + 1 : 0;
        for (; page < count; ++page, ordinal = 0) {
            if (ordinal < CountOnPage(pages, page, query))
                return {page, ordinal};
        }
        // Past the last hit the result is invalid; the search does not wrap around.
        return {};
    }
    // Backward: the hit before `from` on its page, else the last hit of an earlier page.
    int page = from.Valid() ? from.Page : count - 1;
    // INT_MAX stands for the page's last hit, clipped by min(ordinal, hits - 1). An ordinal of -1
    // skips to the previous page, and pages with no hits are passed over.
    int ordinal = from.Valid() ? from.Ordinal - 1 : INT_MAX;
    for (; page >= 0; --page, ordinal = INT_MAX) {
        if (ordinal < 0)
            continue;
        const int hits = CountOnPage(pages, page, query);
        if (hits > 0)
            return {page, std::min(ordinal, hits - 1)};
    }
    return {};
}

TfrxSearchDialog::TfrxSearchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrxSearchDialog");
    setWindowTitle(PreviewTexts()("Search.Caption"));
    TextE = new QLineEdit(this);
    TextE->setObjectName("TextE");
    CaseCB = new QCheckBox(PreviewTexts()("MatchCase"), this);
    CaseCB->setObjectName("CaseCB");
    // The buttons keep their accept and reject roles under the new labels.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(PreviewTexts()("Find"));
    buttons->button(QDialogButtonBox::Cancel)->setText(PreviewTexts()("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(PreviewTexts()("SearchText"), TextE);
    form->addRow(CaseCB);
    form->addRow(buttons);
}

SearchQuery TfrxSearchDialog::Query() const {
    return {TextE->text(), CaseCB->isChecked()};
}

void TfrxSearchDialog::SetQuery(const SearchQuery& query) {
    TextE->setText(query.Text);
    CaseCB->setChecked(query.CaseSensitive);
}

}  // namespace reportengine
