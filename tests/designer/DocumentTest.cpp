// The designer's document without a window: saving round trips, canonical output, undo of every
// command, properties of several objects, the clipboard, the band menu, and a list report built
// from an empty page by the designer's commands alone.
#include "DesignerFixture.h"

#include "dataclient/UZMemTableBuilder.h"
#include "platform/DateTime.h"
#include "reportengine/designer/DesignerForm.h"
#include "reportengine/designer/DesignerTexts.h"
#include "reportengine/export/CsvExport.h"
#include "reportengine/model/Views.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace designertest;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare alike in the byte comparisons below.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps the order of the vector, so comparing against an expected QStringList also checks the
// order of the selection; each pointer is dereferenced, so no entry may be null.
QStringList Names(const std::vector<TfrxComponent*>& objects) {
    QStringList out;
    for (const TfrxComponent* c : objects)
        out << c->objectName();
    return out;
}

// The stored groups template that most tests load; the object names they look up (EventText,
// EventTime, Caption, GroupFooter1, MasterData1, Events) come from it.
QString GroupsTemplate() {
    return QStringLiteral(VELLUMAR_SOURCE_DIR "/resources/templates/groups.fr3");
}

}  // namespace

// Loads each shipped template, saves it through the designer document, and requires that a second
// save writes the same bytes, that the document then reads as unmodified, that the reloaded file
// writes the same model, and that stored test templates prepare the same pages.
TEST(DesignerRoundTrip, EveryShippedTemplateSavesToTheSameModelAndTheSamePages) {
    RegisterHostClasses();
    QTemporaryDir dir;
    const QStringList templates = ResourceTemplates();
    // A floor on the count keeps a wrong or empty resource folder from letting the loop pass
    // without checking anything.
    ASSERT_GE(templates.size(), 10);
    for (const QString& path : templates) {
        SCOPED_TRACE(path.toStdString());
        TfrxReport original;
        ASSERT_TRUE(original.LoadFromFile(path));
        EXPECT_TRUE(original.LoadWarnings.isEmpty())
            << original.LoadWarnings.join("\n").toStdString();
        // The writer's output for the report as loaded, taken before the document exists, so it is
        // the reference the reloaded copy must reproduce.
        const QByteArray model = WriteTemplate(original);
        TfrxDesignerDocument doc(original);
        const QString saved = dir.filePath("saved.fr3");
        doc.SaveToFile(saved);
        const QByteArray first = ReadAll(saved);
        // Saving the unchanged document a second time checks that the output depends only on the
        // model and not on the previous save.
        doc.SaveToFile(saved);
        EXPECT_EQ(ReadAll(saved), first) << "an unchanged template saves to the same bytes";
        EXPECT_FALSE(doc.IsModified());

        TfrxReport reloaded;
        ASSERT_TRUE(reloaded.LoadFromFile(saved));
        EXPECT_EQ(WriteTemplate(reloaded), model);
        // The stored test templates need no server: their pages must match too. The demo
        // templates' scripts open queries on the data server, so their model is what is compared.
        if (!path.contains("/templates/"))
            continue;
        // A separate load of the original file, untouched by the document, so the pages compared
        // come from the original text and from the designer's saved text.
        TfrxReport fresh;
        ASSERT_TRUE(fresh.LoadFromFile(path));
        // The success flags are compared rather than required to be true, so a template that fails
        // to prepare passes only if both copies fail alike.
        const bool okBefore = fresh.PrepareReport();
        const bool okAfter = reloaded.PrepareReport();
        EXPECT_EQ(okBefore, okAfter) << fresh.ErrorText.toStdString();
        // PagesText rounds places and sizes to two decimals, so differences below that precision
        // are not seen.
        EXPECT_EQ(PagesText(reloaded.PreparedPages()), PagesText(fresh.PreparedPages()));
    }
}

// The root, a memo and an unregistered class each carry attributes or a child element the reader
// does not define; editing Memo1 makes the document write its state out, and the unknown parts
// must appear in that output unchanged.
TEST(DesignerRoundTrip, UnknownElementsAndAttributesAreKept) {
    const QByteArray text = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport ScriptText.Text="begin&#13;&#10;end." FutureSetting="7">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="ReportTitle1" Height="22" Top="20" Width="718.1107">
      <TfrxMemoView Name="Memo1" Width="100" Height="18" Text="a" Glow="3"/>
      <TfrxFancyView Name="Fancy1" Left="5" Sparkle="yes"><Inner Depth="2"/></TfrxFancyView>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";
    auto report = FromText(text);
    TfrxDesignerDocument doc(*report);
    doc.Select({Named(*report, "Memo1")});
    ASSERT_TRUE(doc.SetProperty("Text", "b"));
    const QByteArray saved = doc.State();
    EXPECT_TRUE(saved.contains(R"(FutureSetting="7")"));
    EXPECT_TRUE(saved.contains(R"(Glow="3")"));
    // The unknown element must come back verbatim, including its attribute order and its nested
    // element.
    EXPECT_TRUE(saved.contains(
        R"(<TfrxFancyView Name="Fancy1" Left="5" Sparkle="yes"><Inner Depth="2"/></TfrxFancyView>)"))
        << saved.toStdString();
    // And they survive another round through the reader.
    auto again = FromText(saved);
    // Reading the saved text and writing it again gives the same bytes, so the writer's output is
    // stable under a further read and write.
    EXPECT_EQ(WriteTemplate(*again), saved);
}

// Changing one property of one object may alter exactly one line of the saved text, and the line
// count must not change.
TEST(DesignerSaving, OneChangedPropertyChangesOneLine) {
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(GroupsTemplate()));
    TfrxDesignerDocument doc(report);
    const QList<QByteArray> before = doc.State().split('\n');
    doc.Select({Named(report, "EventText")});
    // "10 cm" converts to 377.953 stored units, 37.7953 per centimetre, which is the value the
    // saved text must carry.
    ASSERT_TRUE(doc.SetProperty("Width", "10 cm"));
    const QList<QByteArray> after = doc.State().split('\n');
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(doc.State().contains(R"(Width="377.953")"));
}

// A save into a read-only file must throw platform::EFileError, leave the file's bytes as they
// were, and keep the document marked as modified with the edit still in its state.
TEST(DesignerSaving, AFailedSaveKeepsTheOldFileAndTheWork) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.fr3");
    QFile::copy(GroupsTemplate(), path);
    const QByteArray old = ReadAll(path);
    // Only the read bits are set, so opening the file for writing is refused for an ordinary user.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(path));
    TfrxDesignerDocument doc(report);
    doc.Select({Named(report, "Caption")});
    ASSERT_TRUE(doc.SetProperty("Text", "changed"));
    EXPECT_THROW(doc.SaveToFile(path), platform::EFileError);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_TRUE(doc.IsModified()) << "the work is still unsaved, not reported as saved";
    EXPECT_TRUE(doc.State().contains("changed"));
}

// The third line holds an unquoted attribute value; the reader must throw EReportFileError with
// the line and column, and the message built for the user must name both and the file.
TEST(DesignerLoad, ABrokenTemplateSaysWhereItBreaks) {
    TfrxReport report;
    try {
        ReadTemplate(
            report,
            "<?xml version=\"1.0\"?>\n<TfrxReport>\n  <TfrxReportPage Name=P>\n</TfrxReport>\n",
            "broken.fr3");
        // Reached only if ReadTemplate returns without throwing.
        FAIL() << "a broken template loaded";
    } catch (const EReportFileError& e) {
        const QString text = designertexts::LoadFailure("broken.fr3", e);
        EXPECT_EQ(e.Line, 3);
        EXPECT_GT(e.Column, 20);
        EXPECT_TRUE(text.contains(QStringLiteral("строка 3, столбец %1").arg(e.Column)))
            << text.toStdString();
        EXPECT_TRUE(text.contains("broken.fr3"));
    }
}

// Each command is one step: undo gives back the exact text before it (and the saved state, so
// the modified flag clears), redo the exact text after it, and undo selects what the step changed.
TEST(DesignerUndo, EveryCommandIsOneStepThatUndoesAndRedoesExactly) {
    // A case names itself for the trace, runs one or more commands on a freshly loaded report, and
    // lists the names expected in the selection after all undos.
    struct Case {
        const char* Name;
        std::function<void(TfrxDesignerDocument&, TfrxReport&)> Run;
        QStringList SelectedAfterUndo;
    };
    // Resolves names through Named; a name the report lacks would add a null entry to the
    // selection.
    auto select = [](TfrxDesignerDocument& d, TfrxReport& r,
                     std::initializer_list<const char*> names) {
        std::vector<TfrxComponent*> objects;
        for (const char* n : names)
            objects.push_back(Named(r, n));
        d.Select(objects);
    };
    // Each case starts from its own load of the groups template, so no case sees another's
    // changes.
    const std::vector<Case> cases = {
        {"move",
         [&](auto& d, auto& r) {
             select(d, r, {"EventText"});
             // Moves the selection by 9.45 units horizontally and none vertically.
             d.MoveSelection(9.45, 0);
         },
         {"EventText"}},
        {"resize",
         [&](auto& d, auto& r) {
             select(d, r, {"EventText"});
             d.ResizeSelection(0, 5);
         },
         {"EventText"}},
        {"drag gesture",
         [&](auto& d, auto& r) {
             select(d, r, {"EventTime", "EventText"});
             // The loop edits Left directly, as a live drag would, bypassing the document; Commit
             // then has to record all twenty moves as one undo step.
             for (int i = 0; i < 20; ++i)  // many live moves, one commit at the end
                 Named(r, "EventTime")->Left += 1, Named(r, "EventText")->Left += 1;
             d.Commit();
         },
         {"EventTime", "EventText"}},
        {"property on two",
         [&](auto& d, auto& r) {
             select(d, r, {"EventTime", "EventText"});
             // One property change applied to both selected objects must be a single step.
             d.SetProperty("Font.Style", "1");
         },
         {"EventTime", "EventText"}},
        {"delete band",
         [&](auto& d, auto& r) {
             select(d, r, {"GroupFooter1"});
             d.DeleteSelection();
         },
         {"GroupFooter1"}},
        {"delete objects",
         [&](auto& d, auto& r) {
             select(d, r, {"EventTime", "Caption"});
             d.DeleteSelection();
         },
         {"EventTime", "Caption"}},
        {"insert band", [&](auto& d, auto&) { d.InsertBand("TfrxPageFooter"); }, {}},
        {"insert object",
         [&](auto& d, auto& r) {
             // Nothing is selected before the insert, and the inserted shape is gone after undo,
             // so the expected selection is empty.
             d.InsertObject("TfrxShapeView", Named(r, "ReportTitle1"), QRectF(600, 2, 40, 20));
         },
         {}},
        {"align",
         [&](auto& d, auto& r) {
             select(d, r, {"Caption", "DeviceName"});
             d.Align(AlignKind::Rights);
         },
         {"Caption", "DeviceName"}},
        {"same size",
         [&](auto& d, auto& r) {
             select(d, r, {"EventText", "EventTime"});
             d.SameSize(SizeKind::Width);
         },
         {"EventText", "EventTime"}},
        {"send to back",
         [&](auto& d, auto& r) {
             select(d, r, {"EventText"});
             d.SendToBack();
         },
         {"EventText"}},
        {"centre",
         [&](auto& d, auto& r) {
             select(d, r, {"Caption"});
             d.CentreInBand(true);
         },
         {"Caption"}},
        {"duplicate",
         [&](auto& d, auto& r) {
             select(d, r, {"Caption"});
             // Zero offsets put the copy at the original's place.
             d.DuplicateSelection(0, 0);
         },
         {"Caption"}},
        {"paste",
         [&](auto& d, auto& r) {
             select(d, r, {"Caption"});
             // CopySelection returns template text, which Paste reads back into the same report.
             QByteArray t = d.CopySelection();
             d.Paste(t);
         },
         {"Caption"}},
        {"add page", [&](auto& d, auto&) { d.AddReportPage(); }, {}},
        {"add dialog", [&](auto& d, auto&) { d.AddDialogPage(); }, {}},
        {"delete page",
         [&](auto& d, auto&) {
             // Commit closes the add as its own step, so this case makes two steps and its
             // selection after undo is not checked.
             d.AddDialogPage();
             d.Commit();
             d.DeletePage(0);
         },
         {}},
        {"data component", [&](auto& d, auto&) { d.InsertDataComponent("TfrxUserDataSet"); }, {}},
    };
    // ASSERT failures inside the loop return from the test body, so one failing case stops the
    // cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrxReport report;
        ASSERT_TRUE(report.LoadFromFile(GroupsTemplate()));
        TfrxDesignerDocument doc(report);
        c.Run(doc, report);
        ASSERT_TRUE(doc.CanUndo());
        // The state right after the command, which redo must restore exactly.
        const QByteArray after = doc.State();
        EXPECT_TRUE(doc.IsModified());
        // Undo as many steps as the case made (one, except "delete page" which made two).
        while (doc.CanUndo())
            doc.Undo();
        // After every step is undone, the report must write exactly the saved state and the
        // document must not read as modified.
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(WriteTemplate(report), doc.SavedState());
        // Skipped for "delete page" because its undo covers two steps.
        if (std::string(c.Name) != "delete page") {
            EXPECT_EQ(Names(doc.Selection()), c.SelectedAfterUndo);
        }
        while (doc.CanRedo())
            doc.Redo();
        // Both the live report's written text and the document's own state must equal the state
        // after the command.
        EXPECT_EQ(WriteTemplate(report), after);
        EXPECT_EQ(doc.State(), after);
    }
}

// With two objects selected, values they share are shown, values that differ are blank and
// flagged, and a change reaches both in one step.
TEST(DesignerProperties, SeveralObjectsShareValuesAndChangeAsOne) {
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(GroupsTemplate()));
    TfrxDesignerDocument doc(report);
    doc.Select({Named(report, "EventTime"), Named(report, "EventText")});
    bool differs = false;
    // Height is the same on both, so its text comes back and the flag stays false; Width differs,
    // so the text is empty and the flag set.
    EXPECT_EQ(doc.CommonValue("Height", &differs), "18");
    EXPECT_FALSE(differs);
    EXPECT_EQ(doc.CommonValue("Width", &differs), "");
    EXPECT_TRUE(differs);
    // "1 mm" is converted once and written to both objects; fr01cm is the stored length of one
    // millimetre.
    ASSERT_TRUE(doc.SetProperty("Top", "1 mm"));
    EXPECT_NEAR(Named(report, "EventTime")->Top, fr01cm, 1e-6);
    EXPECT_NEAR(Named(report, "EventText")->Top, fr01cm, 1e-6);
    // One undo returns both tops to zero, so the change was a single step.
    doc.Undo();
    EXPECT_EQ(Named(report, "EventTime")->Top, 0);
    EXPECT_EQ(Named(report, "EventText")->Top, 0);

    // Refused input changes nothing and says why.
    doc.Redo();
    // The state after redo, with both tops at 1 mm, against which the refused inputs are checked.
    const QByteArray state = doc.State();
    struct Bad {
        const char* Path;
        const char* Text;
    };
    // Refused inputs: no number, an unknown unit, an unknown enum value, a non-boolean, a Name
    // while both objects are selected, and a data set the report lacks.
    for (const Bad& b :
         {Bad{"Top", "five"}, Bad{"Top", "5 parsecs"}, Bad{"HAlign", "haSideways"},
          Bad{"WordWrap", "perhaps"}, Bad{"Name", "Other"}, Bad{"DataSet", "NoSuchSet"}}) {
        QString error;
        // A refusal returns false and fills the error text.
        EXPECT_FALSE(doc.SetProperty(b.Path, b.Text, &error)) << b.Path;
        EXPECT_FALSE(error.isEmpty()) << b.Path;
    }
    // None of the refused inputs may have changed the document.
    EXPECT_EQ(doc.State(), state);
    doc.Select({Named(report, "EventTime")});
    QString error;
    // With one object selected, a taken name and a name starting with a digit are refused, and a
    // fresh name is accepted.
    EXPECT_FALSE(doc.SetProperty("Name", "EventText", &error)) << "names stay unique";
    EXPECT_FALSE(doc.SetProperty("Name", "1st", &error));
    EXPECT_TRUE(doc.SetProperty("Name", "When"));
    // Colours by name as well as by number.
    EXPECT_TRUE(doc.SetProperty("Color", "clRed"));
    // clRed stores 0x0000FF, red in the low byte, and the common value reads it back as the
    // decimal 255.
    EXPECT_EQ(static_cast<TfrxView*>(doc.Selection().front())->Color, 0x0000FF);
    EXPECT_EQ(doc.CommonValue("Color"), "255");
    // The renamed object is found under its new name and is still the selected one.
    EXPECT_EQ(Named(report, "When"), doc.Selection().front());
}

// Each case gives the text, the unit a bare number is taken in, whether it parses, and the value
// in that unit.
TEST(DesignerProperties, LengthsAcceptUnits) {
    struct Case {
        const char* Text;
        LengthUnit Unit;
        bool Ok;
        double Value;
    };
    // From these cases: half an inch is 48 pixels, so 96 per inch; 72 pt is 25.4 mm, one inch; the
    // Cyrillic "см" and a decimal comma without a space are accepted; empty text, a unit alone, an
    // unknown unit, a value beyond double range and trailing text are refused.
    const Case cases[] = {
        {"5 mm", LengthUnit::Pixels, true, 5 * fr01cm},
        {"1 cm", LengthUnit::Pixels, true, fr1cm},
        {"0.5 in", LengthUnit::Pixels, true, 48},
        {"0,5in", LengthUnit::Pixels, true, 48},
        {"12", LengthUnit::Pixels, true, 12},  // the property's own unit
        {"12", LengthUnit::Millimetres, true, 12},
        {"2 см", LengthUnit::Millimetres, true, 20},
        {"72 pt", LengthUnit::Millimetres, true, 25.4},
        {"37.7953 px", LengthUnit::Millimetres, true, 10},
        {"-3 mm", LengthUnit::Millimetres, true, -3},
        {"", LengthUnit::Pixels, false, 0},
        {"mm", LengthUnit::Pixels, false, 0},
        {"5 furlongs", LengthUnit::Pixels, false, 0},
        {"1e400", LengthUnit::Pixels, false, 0},
        {"5 mm 3", LengthUnit::Pixels, false, 0},
    };
    for (const Case& c : cases) {
        // Preset to -1 so a parse that reports success without writing a value shows up; on
        // failure the value is not checked.
        double value = -1;
        EXPECT_EQ(ParseLength(QString::fromUtf8(c.Text), c.Unit, value), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_NEAR(value, c.Value, 1e-3) << c.Text;
        }
    }
}

// Copied objects travel as template text; pasting renames what clashes, keeps data set links, and
// places bands on the page and views in a band.
TEST(DesignerClipboard, ObjectsPasteIntoAnotherReportAsTemplateText) {
    TfrxReport source;
    ASSERT_TRUE(source.LoadFromFile(GroupsTemplate()));
    TfrxDesignerDocument from(source);
    from.Select({Named(source, "MasterData1")});
    // The band is copied with its contents; the two objects it holds reappear when it is pasted
    // below.
    const QByteArray band = from.CopySelection();
    from.Select({Named(source, "EventTime"), Named(source, "Caption")});
    const QByteArray views = from.CopySelection();
    // Template text, readable by any text editor and by the reader.
    EXPECT_TRUE(views.startsWith("<?xml"));
    EXPECT_TRUE(views.contains(R"(<TfrxMemoView Name="EventTime")"));

    // Into the same report: names that are taken get new ones, references stay bound.
    from.Select({Named(source, "GroupFooter1")});
    // With GroupFooter1 selected, both pasted views go into that band and take new names, since
    // their names are taken in this report.
    ASSERT_TRUE(from.Paste(views));
    ASSERT_EQ(from.Selection().size(), 2u);
    for (TfrxComponent* c : from.Selection()) {
        EXPECT_EQ(c->Parent(), Named(source, "GroupFooter1"));
        EXPECT_NE(c->objectName(), "EventTime");
        EXPECT_NE(c->objectName(), "Caption");
    }
    auto* pasted = qobject_cast<TfrxView*>(from.Selection().front());
    ASSERT_TRUE(pasted);
    // The pasted view's data set resolves to the same report's Events object.
    EXPECT_EQ(pasted->DataSet(), Named(source, "Events"));

    // Into an empty report: a band goes to the page; without a band selected, views go to the
    // band the caller names (the one under the cursor).
    TfrxReport target;
    // A new empty report, so the pasted band's name is free and is kept.
    TfrxDesigner().PrepareNewReport(target);
    TfrxDesignerDocument to(target);
    ASSERT_TRUE(to.Paste(band));
    auto* masterData = qobject_cast<TfrxMasterData*>(to.Selection().front());
    ASSERT_TRUE(masterData);
    EXPECT_EQ(masterData->objectName(), "MasterData1");
    EXPECT_EQ(masterData->Objects().size(), 2u);
    // With the selection cleared, the band passed as the second argument receives the views,
    // raising its count from two to four.
    to.Select({});
    ASSERT_TRUE(to.Paste(views, masterData));
    EXPECT_EQ(masterData->Objects().size(), 4u);
    to.Select({});
    // Without a selected band or a named one, views have nowhere to go and Paste returns false;
    // text that is not a template is also refused.
    EXPECT_FALSE(to.Paste(views)) << "views need a band";
    EXPECT_FALSE(to.Paste("not a template"));
}

// The insert menu lists only bands whose prerequisites exist on the page and that are not already
// at their single allowed copy.
TEST(DesignerBands, TheMenuOffersOnlyBandsThatFit) {
    TfrxReport report;
    TfrxDesigner().PrepareNewReport(report);
    TfrxDesignerDocument doc(report);
    // On an empty page, bands that depend on a data band or a selected band are not offered.
    QStringList offered = doc.InsertableBands();
    EXPECT_TRUE(offered.contains("TfrxReportTitle"));
    EXPECT_TRUE(offered.contains("TfrxMasterData"));
    for (const char* later :
         {"TfrxDetailData", "TfrxGroupHeader", "TfrxGroupFooter", "TfrxHeader", "TfrxChild"})
        EXPECT_FALSE(offered.contains(later)) << later;

    ASSERT_TRUE(doc.InsertBand("TfrxReportTitle"));
    EXPECT_FALSE(doc.InsertableBands().contains("TfrxReportTitle")) << "one title per page";
    EXPECT_TRUE(doc.InsertableBands().contains("TfrxChild"))
        << "the selected title may get a child";
    // Once a data band exists, detail, group header, header and footer bands become available.
    ASSERT_TRUE(doc.InsertBand("TfrxMasterData"));
    offered = doc.InsertableBands();
    for (const char* now : {"TfrxDetailData", "TfrxGroupHeader", "TfrxHeader", "TfrxFooter"})
        EXPECT_TRUE(offered.contains(now)) << now;
    EXPECT_FALSE(offered.contains("TfrxGroupFooter")) << "no group header yet";
    // A group footer is refused before a group header exists and, once one has been added, is no
    // longer offered.
    EXPECT_FALSE(doc.InsertBand("TfrxGroupFooter"));
    ASSERT_TRUE(doc.InsertBand("TfrxGroupHeader"));
    EXPECT_TRUE(doc.InsertableBands().contains("TfrxGroupFooter"));
    ASSERT_TRUE(doc.InsertBand("TfrxGroupFooter"));
    EXPECT_FALSE(doc.InsertableBands().contains("TfrxGroupFooter"));
    ASSERT_TRUE(doc.InsertBand("TfrxPageHeader"));

    // Bands stack in the order they print, each with room for its caption.
    QStringList order;
    // Each band must start at least kBandGap below the previous band's bottom, the first at least
    // kBandGap below zero, with a small tolerance for rounding.
    double bottom = 0;
    for (TfrxBand* b : static_cast<TfrxReportPage*>(doc.CurrentPage())->Bands()) {
        order << b->ClassName();
        EXPECT_GE(b->Top, bottom + TfrxDesignerDocument::kBandGap - 1e-6);
        bottom = b->Top + b->Height;
    }
    // The bands were inserted in another order but are listed in print order.
    EXPECT_EQ(order, (QStringList{"TfrxReportTitle", "TfrxPageHeader", "TfrxGroupHeader",
                                  "TfrxMasterData", "TfrxGroupFooter"}));
}

// The list report an operator builds from an empty page: title, page header, a data band on a
// query of four fields, a group with a count, and "page N of M" in the page footer.
TEST(DesignerBuild, AListReportBuiltByCommandsPreparesAndExports) {
    // Builds a list report from an empty page with designer commands only, saves and reloads it,
    // fills it from an in-memory table, and checks the prepared pages and a CSV export.
    TfrxReport report;
    TfrxDesigner().PrepareNewReport(report);
    TfrxDesignerDocument doc(report);
    auto page = static_cast<TfrxReportPage*>(doc.CurrentPage());
    // The new page's defaults: paper size 9, left margin 10, portrait.
    EXPECT_EQ(page->PaperSize, 9);
    EXPECT_EQ(page->LeftMargin, 10);
    EXPECT_EQ(page->Orientation(), poPortrait);

    // The new data set's default name is DBDataset1; it is renamed Events so fields and the group
    // condition can refer to it.
    ASSERT_TRUE(doc.InsertDataComponent("TfrxDBDataset"));
    doc.Select({doc.Report().FindObject("DBDataset1")});
    ASSERT_TRUE(doc.SetProperty("Name", "Events"));
    ASSERT_TRUE(doc.SetProperty("UserName", "Events"));

    // SetProperty acts on the selection, so this relies on InsertObject leaving the new memo
    // selected.
    auto text = [&](TfrxComponent* band, QRectF r, const QString& value) {
        TfrxComponent* memo = doc.InsertObject("TfrxMemoView", band, r);
        EXPECT_TRUE(doc.SetProperty("Text", value));
        return memo;
    };
    TfrxBand* title = doc.InsertBand("TfrxReportTitle");
    text(title, QRectF(0, 0, 400, 20), "Журнал событий");
    TfrxBand* header = doc.InsertBand("TfrxPageHeader");
    const char* const fields[] = {"Time", "Device", "Event", "Person"};
    // Four captions 170 wide, side by side at x 0, 170, 340 and 510.
    for (int i = 0; i < 4; ++i)
        text(header, QRectF(i * 170, 0, 170, 18), QString::fromLatin1(fields[i]));
    TfrxBand* data = doc.InsertBand("TfrxMasterData");
    // Applies to the data band just inserted, which is the selection at this point.
    ASSERT_TRUE(doc.SetProperty("DataSet", "Events"));
    for (int i = 0; i < 4; ++i) {
        doc.InsertObject("TfrxMemoView", data, QRectF(i * 170, 0, 170, 18));
        // Both properties are set in a single call on the memo just inserted.
        ASSERT_TRUE(doc.SetProperties({{"DataSet", "Events"}, {"DataField", fields[i]}}));
    }
    // The data band is selected again so the group header is inserted with it as the selected
    // band.
    doc.Select({data});
    TfrxBand* group = doc.InsertBand("TfrxGroupHeader");
    ASSERT_TRUE(doc.SetProperty("Condition", "Events.\"Device\""));
    text(group, QRectF(0, 0, 400, 18), "[Events.\"Device\"]");
    TfrxBand* groupFooter = doc.InsertBand("TfrxGroupFooter");
    // The aggregate refers to MasterData1, the default name of the data band inserted above.
    TfrxComponent* count = doc.InsertObject("TfrxSysMemoView", groupFooter, QRectF(0, 0, 300, 18));
    ASSERT_TRUE(count);
    ASSERT_TRUE(doc.SetProperty("Text", "Событий: [COUNT(MasterData1)]"));
    TfrxBand* footer = doc.InsertBand("TfrxPageFooter");
    text(footer, QRectF(0, 0, 300, 18), "Страница [Page#] из [TotalPages#]");

    // Saved and read back, as the catalog would open it next time.
    QTemporaryDir dir;
    const QString path = dir.filePath("list.fr3");
    // The rest of the test works on the reloaded copy, so only what the saved file holds counts.
    doc.SaveToFile(path);
    TfrxReport built;
    ASSERT_TRUE(built.LoadFromFile(path));
    dataclient::FilledMemTable table({{"Time", platform::ftString, 20},
                                      {"Device", platform::ftString, 20},
                                      {"Event", platform::ftString, 40},
                                      {"Person", platform::ftString, 40}});
    // 90 rows: times wrap every 60 rows, the device number is i/30+1, giving three devices of 30
    // rows each; row 45, for example, is 08:45, device 2, person 45.
    for (int i = 0; i < 90; ++i)
        table.addRow({QStringLiteral("08:%1").arg(i % 60, 2, 10, QChar('0')),
                      QStringLiteral("Турникет %1").arg(i / 30 + 1), QStringLiteral("Проход"),
                      QStringLiteral("Сотрудник %1").arg(i)});
    auto* events = qobject_cast<TfrxDBDataset*>(built.FindObject("Events"));
    ASSERT_TRUE(events);
    // Binds the table to the data set of the reloaded report, not the designed one.
    events->SetDataSet(&table);
    ASSERT_TRUE(built.PrepareReport()) << built.ErrorText.toStdString();
    const TfrxPreparedPages& pages = built.PreparedPages();
    ASSERT_GE(pages.Count(), 2);
    const QString all = PagesText(pages).join('\n');
    EXPECT_TRUE(all.contains("Журнал событий"));
    EXPECT_TRUE(all.contains("Турникет 3"));
    EXPECT_TRUE(all.contains("Сотрудник 89"));
    // Three groups of 30 rows give three footers reading a count of 30.
    EXPECT_EQ(all.count("Событий: 30"), 3) << all.toStdString();
    // The first page's footer must carry the total page count of the prepared report.
    EXPECT_TRUE(all.contains(QStringLiteral("Страница 1 из %1").arg(pages.Count())));

    // The CSV file written from the prepared pages must contain a data row and a group count.
    TfrxCSVExport csv;
    const QString out = dir.filePath("list.csv");
    csv.SetFileName(out);
    ASSERT_TRUE(csv.Export(pages));
    const QString exported = QString::fromUtf8(ReadAll(out));
    EXPECT_TRUE(exported.contains("Сотрудник 45")) << exported.left(400).toStdString();
    EXPECT_TRUE(exported.contains("Событий: 30"));
}
