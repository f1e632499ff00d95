// The controls as the designer and template files know them: registered once with their palette
// images (which must exist in the resources) and descriptions, created at their default size, and
// written back without the run-time Selected.
#include "ControlsFixture.h"
#include "reportcontrols/ProfileControl.h"
#include "reportcontrols/TreeView.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/ClassRegistry.h"

#include <gtest/gtest.h>
#include <QIcon>

using namespace controlstest;

TEST(ControlRegistration, PaletteDescriptionsAndTemplateRoundTrip) {
    ASSERT_TRUE(Registered());
    reportcontrols::RegisterReportControls();  // a second call changes nothing
    const std::pair<const char*, const char*> classes[] = {
        {"TfrxTreeView", "Элемент управления TreeView"},
        {"TfrxProfileControl", "Элемент управления профилями"}};
    auto& registry = TfrxClassRegistry::Instance();
    for (const auto& [name, description] : classes) {
        const TfrxClassInfo* info = registry.Find(QString::fromLatin1(name));
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->Category, TfrxClassCategory::DialogControl);
        EXPECT_EQ(info->Description, QString::fromUtf8(description));
        EXPECT_FALSE(QIcon(info->ImageResource).pixmap(16, 16).isNull()) << name;
        std::unique_ptr<TfrxComponent> made(registry.Create(QString::fromLatin1(name), nullptr));
        EXPECT_EQ(made->Width, 500);
        EXPECT_EQ(made->Height, 200);
    }

    auto report = ReportFrom(R"(
  <TfrxDialogPage Name="Ask">
    <TfrxTreeView Name="Devices" Left="8" Top="8" Width="300" Height="150"/>
    <TfrxProfileControl Name="Profiles" Left="8" Top="170" OnClickSave="Save" OnClickLoad="Load"/>
  </TfrxDialogPage>
)",
                             QString());
    auto& profiles = Find<reportcontrols::TfrxProfileControl>(*report, "Profiles");
    EXPECT_EQ(profiles.OnClickLoad, "Load");
    ASSERT_TRUE(profiles.CreateProfile("Утро"));
    EXPECT_EQ(profiles.property("Selected").toString(), "Утро");
    const QByteArray written = WriteTemplate(*report);
    EXPECT_TRUE(written.contains("<TfrxTreeView Name=\"Devices\"")) << written.toStdString();
    EXPECT_TRUE(written.contains("OnClickSave=\"Save\""));
    EXPECT_FALSE(written.contains("Selected"));
}
