/*
 * Checks that sprites load from PNG files and from JSON descriptions, that failed loads name the
 * file at fault, and that images and scenes use the loaded sprites. The tests that make their own
 * data write it into a temporary folder set as the world's data root, then load it by a path
 * relative to that root. Load returns an empty pointer on failure and adds to the error list,
 * which the assertions print.
 */
#include "UIFixture.h"
#include "engine/data/AssetCache.h"
#include "engine/data/SceneFiles.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

using namespace engine;
using testing_support::TempDir;

namespace {

// A picture w x h whose pixel (x, y) has red = x, green = y, blue = 200, alpha = 255.
void WritePng(const std::string& path, int w, int h) {
    // The PNG writer does not create folders, so the parent must exist before it opens the file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The cast keeps the low eight bits, so a picture wider or taller than 256 would
            // repeat its colours; the largest here is 64 x 48.
            rgba.push_back(static_cast<std::uint8_t>(x));
            rgba.push_back(static_cast<std::uint8_t>(y));
            rgba.push_back(200);
            rgba.push_back(255);
        }
    // The stride is w * 4 bytes because the rows are packed without padding. A failed assertion
    // returns from this helper only, and the calling test runs on.
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4), 0);
}

struct SpriteTest : ui_testing::UITest {
    TempDir dir;
    SpriteTest() { world.Assets().SetDataRoot(dir.Path()); }
};

} // namespace

TEST_F(SpriteTest, PngBecomesAPictureOfItsPixelSize) {
    WritePng(dir.File("sprites/flag.png"), 3, 5);
    std::vector<LoadError> errors;
    auto sprite = world.Assets().Load<Sprite>("sprites/flag.png", errors);
    ASSERT_TRUE(sprite) << JoinErrors(errors);
    EXPECT_TRUE(sprite->IsPicture());
    EXPECT_EQ(sprite->NativeSize(), vec2(3, 5));
    ASSERT_EQ(sprite->pixels.size(), 3u * 5u * 4u);
    // Rows from the top: the pixel at x = 2, y = 4 is the last one.
    const std::size_t last = (4 * 3 + 2) * 4;
    // The index is (4 * 3 + 2) * 4 = 56, so the last pixel takes bytes 56 to 59 of the 60.
    EXPECT_EQ(sprite->pixels[last + 0], 2);
    EXPECT_EQ(sprite->pixels[last + 1], 4);
    EXPECT_EQ(sprite->pixels[last + 2], 200);
    EXPECT_EQ(sprite->path, "sprites/flag.png");
    // Loaded once per world.
    EXPECT_EQ(world.Assets().Load<Sprite>("sprites/flag.png", errors), sprite);
}

TEST_F(SpriteTest, SetNativeSizeTakesThePicturesSizeAndFreesStretchedAnchors) {
    WritePng(dir.File("sprites/prize.png"), 64, 48);
    std::vector<LoadError> errors;
    auto sprite = world.Assets().Load<Sprite>("sprites/prize.png", errors);
    ASSERT_TRUE(sprite) << JoinErrors(errors);

    Canvas& canvas = MakeCanvas();
    RectTransform& rt = MakeRect(canvas.Owner(), "Congrats", vec2(0), vec2(0));
    rt.anchorMin = vec2(0.2f, 0.1f);
    rt.anchorMax = vec2(0.8f, 0.9f); // stretched: the size followed the screen
    Image& image = rt.Owner().AddComponent<Image>();
    image.SetNativeSize(); // no sprite yet: nothing changes
    EXPECT_EQ(rt.anchorMax, vec2(0.8f, 0.9f));

    image.SetSprite(sprite);
    image.SetNativeSize();
    EXPECT_EQ(rt.Size(), vec2(64, 48));
    // The anchors must meet in one point, otherwise the size would again depend on the parent's.
    EXPECT_EQ(rt.anchorMax, rt.anchorMin);
    world.input.screenSize = vec2(540, 960); // stays 64 x 48 canvas units whatever the window
    EXPECT_EQ(rt.Size(), vec2(64, 48));
    const ScreenQuad q = rt.ScreenRect(world.input.screenSize);
    // The window is now half of 1080 x 1920 in both directions, so 64 x 48 units cover 32 x 24
    // pixels.
    EXPECT_NEAR(q.max.x - q.min.x, 32, 1e-3f);
    EXPECT_NEAR(q.max.y - q.min.y, 24, 1e-3f);
}

TEST_F(SpriteTest, ShapeSpriteFromJsonHasItsGivenSize) {
    dir.Write("sprites/panel.json", R"({"type": "Sprite", "shape": "rounded", "size": [300, 120],
        "color": "#ff8000", "cornerRadius": 40})");
    std::vector<LoadError> errors;
    auto sprite = world.Assets().Load<Sprite>("sprites/panel.json", errors);
    ASSERT_TRUE(sprite) << JoinErrors(errors);
    EXPECT_EQ(sprite->shape, SpriteShape::Rounded);
    EXPECT_EQ(sprite->NativeSize(), vec2(300, 120));
    // Green is the hex pair 80, which is 128 of 255, about 0.502.
    EXPECT_NEAR(sprite->color.y, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sprite->cornerRadius, 40);
    // A shape carries no picture data; only a picture sprite fills the pixels.
    EXPECT_TRUE(sprite->pixels.empty());
}

TEST_F(SpriteTest, ASpriteFileShowsAPngAtItsOwnSize) {
    WritePng(dir.File("sprites/icons/speaker.png"), 16, 8);
    dir.Write("sprites/speaker.json", R"({"type": "Sprite", "shape": "picture", "size": [120, 60],
        "picture": "sprites/icons/speaker.png"})");
    // Names a picture that is never written, so loading this sprite has to fail.
    dir.Write("sprites/nothing.json", R"({"type": "Sprite", "picture": "sprites/icons/none.png"})");
    std::vector<LoadError> errors;
    auto sprite = world.Assets().Load<Sprite>("sprites/speaker.json", errors);
    ASSERT_TRUE(sprite) << JoinErrors(errors);
    EXPECT_TRUE(sprite->IsPicture());
    // The size given in the JSON wins over the PNG's 16 x 8, which stays available as the pixel
    // size.
    EXPECT_EQ(sprite->NativeSize(), vec2(120, 60));
    EXPECT_EQ(sprite->pixelWidth, 16);
    EXPECT_EQ(sprite->pixelHeight, 8);
    ASSERT_EQ(sprite->pixels.size(), 16u * 8u * 4u);
    EXPECT_EQ(sprite->pixels[4 * 3], 3); // pixel (3, 0): red = x
    EXPECT_FALSE(world.Assets().Load<Sprite>("sprites/nothing.json", errors));
    // The error must point at the JSON file and the field inside it, not just at the absent PNG.
    // The whole list is searched, so other errors may stand beside it.
    bool named = false;
    for (const LoadError& e : errors)
        named = named || (e.file == "sprites/nothing.json" && e.place == "/picture");
    EXPECT_TRUE(named) << JoinErrors(errors);
}

TEST_F(SpriteTest, TheShippedButtonsAndCoinAreThePaintedIcons) {
    // Replaces the temporary root set by the fixture, so this test reads the data folder of the
    // source tree.
    world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
    for (const char* file : {"sprites/sound_on.json", "sprites/sound_off.json", "sprites/vibration_on.json",
                             "sprites/vibration_off.json", "sprites/coin.json", "sprites/sign_full.json"}) {
        std::vector<LoadError> errors;
        auto sprite = world.Assets().Load<Sprite>(file, errors);
        ASSERT_TRUE(sprite) << JoinErrors(errors);
        EXPECT_TRUE(sprite->IsPicture()) << file;
        EXPECT_GT(sprite->pixelWidth, 64) << file;
    }
}

TEST_F(SpriteTest, BadPicturesAreReportedWithTheirFile) {
    // Plain text under a .png name: the file opens but cannot be decoded, which must read
    // differently from a file that does not exist.
    dir.Write("sprites/broken.png", "not a picture at all");
    struct Case {
        const char* file;
        const char* says;
    };
    for (const Case& c :
         {Case{"sprites/broken.png", "not a PNG"}, Case{"sprites/missing.png", "cannot open"}}) {
        SCOPED_TRACE(c.file);
        std::vector<LoadError> errors;
        EXPECT_FALSE(world.Assets().Load<Sprite>(c.file, errors));
        // Stops the test here unless there is exactly one error, since the next lines index into
        // the list.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, c.file);
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
    }
}

TEST_F(SpriteTest, SceneWiresImagesButtonsAndSpritesFromData) {
    // The scene refers to this picture by path, so it is written before the scene is built.
    WritePng(dir.File("sprites/on.png"), 8, 8);
    dir.Write("scenes/ui.json", R"({"objects": [
      {"name": "UI", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
        {"name": "Sound", "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
           "sizeDelta": [120, 120], "anchoredPosition": [-40, -40]},
          {"type": "Image", "sprite": "sprites/on.png", "fillMethod": "Radial", "fillAmount": 0.25},
          {"type": "Button", "interactable": true,
           "onClick": [{"object": "UI/Sound", "method": "SetActive", "arg": false}]}]}]}]})");
    std::vector<LoadError> errors;
    ASSERT_TRUE(BuildScene(world, "scenes/ui.json", errors)) << JoinErrors(errors);
    SceneObject* root = world.FindObject("UI");
    ASSERT_NE(root, nullptr);
    world.FinishConstruction(*root);
    SceneObject* sound = world.FindObject("UI/Sound");
    ASSERT_NE(sound, nullptr);
    const Image* image = sound->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->NativeSize(), vec2(8, 8));
    EXPECT_EQ(image->fillMethod, FillMethod::Radial);
    world.Step(ui_testing::kFrame);
    // The button is 120 square, with its top right corner 40 in from the screen's, so it spans 920
    // to 1040 across and 1760 to 1880 up. The tap lands on its centre at (980, 1820).
    Tap(vec2(1080 - 100, 1920 - 100));
    // The click ran the onClick entry from the data, which switches off the very object that holds
    // the button.
    EXPECT_FALSE(sound->ActiveSelf());
}
