// Pictures in the window: a PNG Tessel exported opens as its screen, the open
// dialog previews a picture's screen, Save stays off (a picture is not a
// Spectrum file) while Save As writes a .scr or .tap that the window then
// shows, and the modes work on the imported screen.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/import_bar.h"
#include "app/loadable_files.h"
#include "app/main_form_fixture.h"
#include "app/open_dialog.h"
#include "app/picture_view.h"
#include "app/screen_export.h"
#include "app/status_line.h"
#include "formats/image_decode.h"
#include "screen/display_modes.h"
#include "screen/picture_import.h"
#include "tape/screen_signal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>

namespace tessel::test {
namespace {

Frame Render(const Bytes& screen) {
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  return *b1;
}

Bytes PngOrJpeg(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format, 90));
  return Bytes(bytes.begin(), bytes.end());
}

// The window's own PNG export of a screen, zoomed.
Bytes ExportedPng(const Bytes& screen, int zoom) { return PngBytes(ZoomedPicture(Render(screen), zoom)); }

using PictureWindowTest = MainFormTest;

TEST_F(PictureWindowTest, AnExportedPictureOpensAsItsScreenAndSavesOnlyAsANewFile) {
  const Bytes screen = PatternScreen(21);
  const Bytes png = ExportedPng(screen, 2);
  const QString path = Folder.Write("art.png", png);
  Form->LoadFile(path);
  ASSERT_TRUE(Form->Slots().Loaded()) << Errors.join("; ").toStdString();
  EXPECT_EQ(Form->Slots().Slot(1).Kind, TFileKind::Image);
  EXPECT_EQ(*Form->Slots().Slot(1).B1, Render(screen));
  EXPECT_EQ(Form->FileName->Text(), path);
  EXPECT_EQ(Form->BlockName->text(), "art       ");

  // Save is off and says why; Ctrl+S does nothing; the picture stays as it was.
  EXPECT_FALSE(Form->SaveBtn->isEnabled());
  EXPECT_FALSE(Form->SaveAction->isEnabled());
  EXPECT_EQ(Form->SaveBtn->toolTip(), "A picture is not a Spectrum file; use Save As for a .scr or .tap file");
  EXPECT_TRUE(Form->StatusLine->Message().contains("A picture is not a Spectrum file"))
      << Form->StatusLine->Message().toStdString();
  QTest::keyClick(Form->SCR, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ReadBytes(path), png);

  // The modes work on the imported screen.
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  EXPECT_EQ(Form->Slots().Slot(4).Data, DeriveMode(Form->Slots().Slot(1).Data, 4));

  // Save As writes a tape, which the window then shows and may save into.
  const QString tape = Folder.Path("art.tap");
  Answer(tape);
  Form->SaveAsAction->trigger();
  EXPECT_EQ(Asked.Proposed, "art-inverted.scr");
  EXPECT_EQ(Form->Slots().Slot(1).FileName, tape.toStdString());
  EXPECT_EQ(Form->Slots().Slot(1).Kind, TFileKind::Tap);
  EXPECT_TRUE(Form->SaveBtn->isEnabled());
  EXPECT_EQ(QDir(Folder.Path("")).entryList(QDir::Files), (QStringList{"art.png", "art.tap"}));
  EXPECT_EQ(ReadBytes(path), png);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

// A photo-like picture written by Qt's own JPEG encoder.
Bytes PhotoJpeg() {
  QImage image(200, 150, QImage::Format_RGB888);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 255 / 199, y * 255 / 149, 128 + (x - y) / 4));
  return PngOrJpeg(image, "JPG");
}

TEST_F(PictureWindowTest, TheImportBarConvertsThePictureAgainAtOnceInTheSameMode) {
  const Bytes jpeg = PhotoJpeg();
  const QString path = Folder.Write("photo.jpg", jpeg);
  Form->LoadFile(path);
  ASSERT_TRUE(Form->Slots().Loaded()) << Errors.join("; ").toStdString();
  ASSERT_TRUE(Form->ImportBar->isVisible());
  EXPECT_TRUE(Form->ImportBar->DitherBox->isEnabled());
  EXPECT_TRUE(Form->StatusLine->Message().startsWith("photo.jpg: converted with no dithering, mean error "))
      << Form->StatusLine->Message().toStdString();
  const TPicture picture = DecodeImage(jpeg);
  EXPECT_EQ(Form->Slots().Slot(1).Data, ImportPicture(picture, {}).Screen);

  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  Form->ImportBar->DitherBox->setCurrentIndex(3);  // Floyd-Steinberg
  const ScreenData floyd = ImportPicture(picture, {TFit::Fit, TDither::Floyd}).Screen;
  EXPECT_EQ(Form->Slots().Slot(1).Data, floyd);
  EXPECT_EQ(Form->Mode(), 4);
  EXPECT_EQ(Form->Slots().Slot(4).Data, DeriveMode(floyd, 4));
  EXPECT_TRUE(Form->StatusLine->Message().startsWith("photo.jpg: converted with Floyd-Steinberg"))
      << Form->StatusLine->Message().toStdString();

  Form->ImportBar->FitBox->setCurrentIndex(1);
  QTest::mouseClick(Form->ImportBar->BrightBox, Qt::LeftButton);
  QTest::mouseClick(Form->ImportBar->MonoBox, Qt::LeftButton);
  const TImportOptions options{TFit::Fill, TDither::Floyd, true, true};
  EXPECT_EQ(Form->Slots().Slot(1).Data, ImportPicture(picture, options).Screen);
  EXPECT_EQ(Form->Slots().Picture()->Options, options);
  EXPECT_FALSE(Form->SaveBtn->isEnabled());
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();

  // A screen file hides the bar; the options stay for the next picture.
  LoadScreen("plain.scr", PatternScreen(23));
  EXPECT_FALSE(Form->ImportBar->isVisible());
  Form->LoadFile(path);
  EXPECT_EQ(Form->ImportBar->Options(), options);
  EXPECT_EQ(Form->Slots().Slot(1).Data, ImportPicture(picture, options).Screen);
}

TEST_F(PictureWindowTest, AnExactPictureHasNothingToChoose) {
  Form->LoadFile(Folder.Write("art.png", ExportedPng(PatternScreen(24), 3)));
  ASSERT_TRUE(Form->ImportBar->isVisible());
  EXPECT_EQ(Form->ImportBar->Caption->text(), "Picture: exact");
  EXPECT_FALSE(Form->ImportBar->DitherBox->isEnabled());
  EXPECT_TRUE(Form->StatusLine->Message().startsWith("art.png: a Spectrum screen, read exactly."))
      << Form->StatusLine->Message().toStdString();
}

TEST_F(PictureWindowTest, PlayAndTheLoadingViewUseTheImportedScreen) {
  Form->LoadFile(Folder.Write("photo.jpg", PhotoJpeg()));
  ASSERT_TRUE(Form->PlayBtn->isEnabled());
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  ASSERT_EQ(Player.Plays, 1);
  EXPECT_EQ(Player.Wave->Bytes(), ScreenSignal(Form->Slots().Slot(2).Data, Form->Slots().SpeccyName()).Bytes());
  EXPECT_NE(Form->LoadingView(), nullptr);
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

TEST_F(PictureWindowTest, ThePreviewShowsAPicturesScreenAndPicturesCountAsLoadable) {
  const Bytes screen = PatternScreen(22);
  TOpenDialog dialog;
  dialog.PreviewFile(Folder.Write("shot.png", ExportedPng(screen, 1)));
  EXPECT_EQ(dialog.Preview->Picture(), FrameImage(Render(screen)));
  for (const char* name : {"a.png", "b.GIF", "c.jpg", "d.jpeg", "e.bmp"}) EXPECT_TRUE(IsLoadableName(name)) << name;
  dialog.Prepare(Folder.Path(""));
  EXPECT_TRUE(dialog.nameFilters().front().contains("[pP][nN][gG]"));
}

TEST_F(PictureWindowTest, ADamagedPictureIsReportedWithItsName) {
  Form->OpenFile(Folder.Write("bad.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}));
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains("the PNG image cannot be read")) << Errors[0].toStdString();
}

}  // namespace
}  // namespace tessel::test
