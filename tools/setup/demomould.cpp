/*
 * Draws the simulated cameras' grey mould pictures from nothing with OpenCV. drawDemoMould builds
 * one scene per camera in layers: a lit, brushed plate with its frame, then the pillars and
 * screws, the cavity with runner and core, and the engraving. It then clones the scene and paints
 * a moulded part into the clone. The cavity rectangle from cavityRect is shared by every drawing
 * step and returned, and it moves with the camera index through kCameraShift. Both pictures get
 * the same blur and seeded noise, so they differ only where the part lies.
 */
#include "demomould.h"

#include <opencv2/imgproc.hpp>

#include <array>

namespace {

// Grey levels of the scene.
constexpr int kPlateGrey = 78;
// Added in full at the top-left pixel and falling linearly to nothing at the bottom-right one. For
// camera 0 the plate runs from 78+34=112 down to about 78 before the grain.
constexpr int kPlateLightSpan = 34;  // light falls off from top left
constexpr int kFrameGrey = 52;
constexpr int kPillarGrey = 150;
constexpr int kPillarBoreGrey = 96;
constexpr int kScrewGrey = 44;
constexpr int kSocketGrey = 18;
constexpr int kCavityGrey = 36;
constexpr int kCavityLitEdgeGrey = 120;
constexpr int kCavityShadowGrey = 22;
constexpr int kBossGrey = 60;
constexpr int kPinGrey = 104;
constexpr int kRunnerGrey = 40;
constexpr int kEngravingGrey = 56;
// With kPartShadeSpan the part shades from 206 at the cavity's top edge to 180 at its bottom edge.
constexpr int kPartGrey = 206;
constexpr int kPartShadeSpan = 26;
constexpr int kPartHoleGrey = 150;

constexpr int kPlateMargin = 70;
constexpr int kFrameWidth = 14;
constexpr int kPillarRadius = 64;
constexpr int kPillarBoreRadius = 30;
constexpr int kPillarInset = 150;
constexpr int kScrewRadius = 20;
constexpr int kSocketRadius = 10;
constexpr int kScrewSpacing = 210;
constexpr int kScrewInset = 110;
const cv::Size kCavitySize(600, 360);
constexpr int kCavityCorner = 40;
constexpr int kCavityEdge = 4;
constexpr int kBossRadius = 34;
constexpr int kPinRadius = 9;
constexpr int kSprueRadius = 26;
constexpr int kRunnerWidth = 18;
constexpr int kPartInset = 8;
// Standard deviation, in grey levels, of the Gaussian sensor noise that finish adds.
constexpr double kNoiseSigma = 3.0;
// Width of the horizontal box blur that smears the plate's random grain into streaks.
constexpr int kBrushLength = 21;
const cv::Point kCameraShift(44, -28);  // camera 2 looks from a little aside

// Fills r with rounded corners. One rectangle is narrowed by the radius left and right, another is
// shortened at top and bottom, and a filled circle sits on each corner centre. The cross covers
// the shape only while 2*radius fits within both width and height.
void roundedRect(cv::Mat &img, cv::Rect r, int radius, int grey)
{
    const cv::Scalar colour(grey);
    cv::rectangle(img, cv::Rect(r.x + radius, r.y, r.width - 2 * radius, r.height), colour, cv::FILLED);
    cv::rectangle(img, cv::Rect(r.x, r.y + radius, r.width, r.height - 2 * radius), colour, cv::FILLED);
    // The right and bottom centres subtract 1 because r.x+r.width is one past the last pixel.
    const std::array<cv::Point, 4> corners{cv::Point(r.x + radius, r.y + radius),
                                           cv::Point(r.x + r.width - radius - 1, r.y + radius),
                                           cv::Point(r.x + radius, r.y + r.height - radius - 1),
                                           cv::Point(r.x + r.width - radius - 1, r.y + r.height - radius - 1)};
    for (const cv::Point &c : corners)
        cv::circle(img, c, radius, colour, cv::FILLED, cv::LINE_AA);
}

// Returns the base plate for one camera, a fresh 1920x1080 CV_8UC1 image with lighting, grain and
// the frame line.
cv::Mat plate(int camera)
{
    cv::Mat img(kDemoFrame, CV_8UC1);
    // Light from the top left, a little brighter for the second camera.
    for (int y = 0; y < img.rows; ++y) {
        auto *row = img.ptr<uint8_t>(y);
        for (int x = 0; x < img.cols; ++x) {
            // fall is 0 at the top-left and almost 1 at the bottom-right. Each camera index adds 6
            // grey levels, so camera 1's top-left pixel is 78+6+34=118.
            const double fall = (static_cast<double>(x) / img.cols + static_cast<double>(y) / img.rows) / 2.0;
            row[x] = cv::saturate_cast<uint8_t>(kPlateGrey + camera * 6 + kPlateLightSpan * (1.0 - fall));
        }
    }
    // Brushed steel: noise smeared along the grinding direction.
    cv::Mat grain(kDemoFrame, CV_8UC1);
    // The seed is fixed per camera, so each camera has its own grain and every run of the setup
    // draws the same pictures.
    cv::RNG rng(static_cast<uint64_t>(101 + camera));
    rng.fill(grain, cv::RNG::NORMAL, 128, 10);
    cv::blur(grain, grain, cv::Size(kBrushLength, 1));
    // Adds 0.6*(grain-128). The blurred grain centres on 128, so the streaks brighten and darken
    // the lighting without shifting its mean.
    cv::addWeighted(img, 1.0, grain, 0.6, -0.6 * 128, img);
    const cv::Rect border(kPlateMargin, kPlateMargin, kDemoFrame.width - 2 * kPlateMargin,
                          kDemoFrame.height - 2 * kPlateMargin);
    // The 14-pixel frame line is centred on a rectangle inset 70 pixels from each edge.
    cv::rectangle(img, border, cv::Scalar(kFrameGrey), kFrameWidth, cv::LINE_AA);
    return img;
}

// Draws the four guide pillars, each 150 pixels in from a corner, and the row of screw heads along
// the top and along the bottom.
void pillarsAndScrews(cv::Mat &img)
{
    const int w = kDemoFrame.width, h = kDemoFrame.height;
    for (const cv::Point c : {cv::Point(kPillarInset, kPillarInset), cv::Point(w - kPillarInset, kPillarInset),
                              cv::Point(kPillarInset, h - kPillarInset), cv::Point(w - kPillarInset, h - kPillarInset)}) {
        cv::circle(img, c, kPillarRadius, cv::Scalar(kPillarGrey), cv::FILLED, cv::LINE_AA);
        // The ring in frame grey outlines the pillar's bright face before the bore is drawn inside
        // it.
        cv::circle(img, c, kPillarRadius, cv::Scalar(kFrameGrey), 3, cv::LINE_AA);
        cv::circle(img, c, kPillarBoreRadius, cv::Scalar(kPillarBoreGrey), cv::FILLED, cv::LINE_AA);
    }
    // Socket-head screws along the top and bottom edges.
    for (int x = kPillarInset + kScrewSpacing; x < w - kPillarInset - kScrewSpacing / 2; x += kScrewSpacing) {
        for (const int y : {kScrewInset, h - kScrewInset}) {
            cv::circle(img, cv::Point(x, y), kScrewRadius, cv::Scalar(kScrewGrey), cv::FILLED, cv::LINE_AA);
            std::array<cv::Point, 6> hexagon;
            for (int k = 0; k < 6; ++k) {
                // The hexagon's corners are at 60° steps. They are truncated to whole pixels, so
                // the socket is slightly uneven.
                const double a = CV_PI / 3 * k;
                hexagon[k] = cv::Point(x + static_cast<int>(kSocketRadius * std::cos(a)),
                                       y + static_cast<int>(kSocketRadius * std::sin(a)));
            }
            cv::fillConvexPoly(img, hexagon.data(), 6, cv::Scalar(kSocketGrey), cv::LINE_AA);
        }
    }
}

cv::Rect cavityRect(int camera)
{
    // The centre is 40 pixels below the frame centre and moves by kCameraShift per camera index.
    // Camera 0 gets (960,580) and rect (660,400,600,360); camera 1 gets centre (1004,552) and rect
    // (704,372,600,360).
    const cv::Point centre = cv::Point(kDemoFrame.width / 2, kDemoFrame.height / 2 + 40) + kCameraShift * camera;
    return cv::Rect(centre.x - kCavitySize.width / 2, centre.y - kCavitySize.height / 2, kCavitySize.width,
                    kCavitySize.height);
}

// Boss centres at a quarter and three quarters of the cavity's width, on its mid-height.
// partInCavity uses the same points, so the part's holes line up with the bosses.
std::array<cv::Point, 2> bosses(const cv::Rect &cavity)
{
    return {cv::Point(cavity.x + cavity.width / 4, cavity.y + cavity.height / 2),
            cv::Point(cavity.x + 3 * cavity.width / 4, cavity.y + cavity.height / 2)};
}

void cavityAndRunner(cv::Mat &img, const cv::Rect &cavity)
{
    // The sprue sits 170 pixels above the cavity. The runner reaches 2 pixels inside the cavity's
    // top, and the rim drawn after it covers the joint.
    const cv::Point sprue(cavity.x + cavity.width / 2, cavity.y - 170);
    cv::line(img, sprue, cv::Point(sprue.x, cavity.y + 2), cv::Scalar(kRunnerGrey), kRunnerWidth, cv::LINE_AA);
    cv::circle(img, sprue, kSprueRadius, cv::Scalar(kCavityShadowGrey), cv::FILLED, cv::LINE_AA);

    // The cavity's rim: lit on the far edge, in shadow on the near one.
    roundedRect(img, cavity + cv::Point(-kCavityEdge, -kCavityEdge), kCavityCorner, kCavityLitEdgeGrey);
    // The lit rim is shifted up-left and the shadow rim down-right; the cavity body drawn last
    // over both leaves a 4-pixel band of each visible.
    roundedRect(img, cavity + cv::Point(kCavityEdge, kCavityEdge), kCavityCorner, kCavityShadowGrey);
    roundedRect(img, cavity, kCavityCorner, kCavityGrey);
    // Ribs and bosses of the core, ejector pins between them.
    const int midY = cavity.y + cavity.height / 2;
    // One rib along the mid-height, stopping 60 pixels short of each end, joins the two bosses.
    cv::line(img, cv::Point(cavity.x + 60, midY), cv::Point(cavity.br().x - 60, midY), cv::Scalar(kBossGrey), 10,
             cv::LINE_AA);
    for (const cv::Point &b : bosses(cavity))
        cv::circle(img, b, kBossRadius, cv::Scalar(kBossGrey), cv::FILLED, cv::LINE_AA);
    // Eight ejector pins sit at eighths 1, 3, 5 and 7 of the width and quarters 1 and 3 of the
    // height. For camera 0 the first pin is at (735,490).
    for (const int fx : {1, 3, 5, 7}) {
        for (const int fy : {1, 3}) {
            const cv::Point pin(cavity.x + cavity.width * fx / 8, cavity.y + cavity.height * fy / 4);
            cv::circle(img, pin, kPinRadius, cv::Scalar(kPinGrey), cv::FILLED, cv::LINE_AA);
        }
    }
}

void engraving(cv::Mat &img, int camera)
{
    // The camera number in the text is counted from 1.
    const std::string text = "MM-2048  CAV 1  CAM " + std::to_string(camera + 1);
    cv::putText(img, text, cv::Point(kPillarInset + 120, kDemoFrame.height - kPillarInset + 14),
                cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(kEngravingGrey), 3, cv::LINE_AA);
}

// The moulded box lid stuck in the cavity: bright plastic, shaded, with the
// sprue and runner still on it and the holes the bosses leave.
void partInCavity(cv::Mat &img, const cv::Rect &cavity)
{
    // Mask of the part: 255 where the plastic lies and 0 elsewhere. Only these pixels take the
    // shaded grey.
    cv::Mat part = cv::Mat::zeros(kDemoFrame, CV_8UC1);
    const cv::Rect body(cavity.x + kPartInset, cavity.y + kPartInset, cavity.width - 2 * kPartInset,
                        cavity.height - 2 * kPartInset);
    // Inset 8 pixels, with the corner radius reduced by the same amount so the outline runs
    // parallel to the cavity's.
    roundedRect(part, body, kCavityCorner - kPartInset, 255);
    const cv::Point sprue(cavity.x + cavity.width / 2, cavity.y - 170);
    // The runner and sprue on the part are narrower than the steel ones (14 wide, radius 20), so a
    // dark edge stays around them.
    cv::line(part, sprue, cv::Point(sprue.x, cavity.y + kPartInset), cv::Scalar(255), kRunnerWidth - 4, cv::LINE_AA);
    cv::circle(part, sprue, kSprueRadius - 6, cv::Scalar(255), cv::FILLED, cv::LINE_AA);

    cv::Mat shaded(kDemoFrame, CV_8UC1);
    for (int y = 0; y < shaded.rows; ++y) {
        auto *row = shaded.ptr<uint8_t>(y);
        // down is 0 at the cavity's top and 1 at its bottom. The sprue lies above, so for camera 0
        // it gets down ≈ -0.47 and is brighter, about 218.
        const double down = static_cast<double>(y - cavity.y) / cavity.height;
        for (int x = 0; x < shaded.cols; ++x)
            row[x] = cv::saturate_cast<uint8_t>(kPartGrey - kPartShadeSpan * down);
    }
    // copyTo copies wherever the mask is non-zero, so anti-aliased edge pixels get the full part
    // grey.
    shaded.copyTo(img, part);
    // Discs of radius 22, darker than the part, over each boss.
    for (const cv::Point &b : bosses(cavity))
        cv::circle(img, b, kBossRadius - 12, cv::Scalar(kPartHoleGrey), cv::FILLED, cv::LINE_AA);
}

// Blurs the drawn edges with a 3x3 Gaussian, then adds noise. The noise is added in 16-bit signed
// so negative values cannot wrap, and converting back to 8 bits clamps to 0..255.
void finish(cv::Mat &img, int seed)
{
    cv::GaussianBlur(img, img, cv::Size(3, 3), 0.8);
    cv::Mat noise(img.size(), CV_16SC1);
    cv::RNG rng(static_cast<uint64_t>(seed));
    rng.fill(noise, cv::RNG::NORMAL, 0, kNoiseSigma);
    cv::Mat wide;
    img.convertTo(wide, CV_16SC1);
    wide += noise;
    wide.convertTo(img, CV_8UC1);
}

}  // namespace

DemoMould drawDemoMould(int camera)
{
    DemoMould mould;
    mould.cavity = cavityRect(camera);
    cv::Mat scene = plate(camera);
    pillarsAndScrews(scene);
    cavityAndRunner(scene, mould.cavity);
    engraving(scene, camera);

    // The clone is taken before the part is painted, so the empty picture stays without it.
    mould.partLeft = scene.clone();
    partInCavity(mould.partLeft, mould.cavity);
    // empty takes over the scene's buffer; the scene is not drawn on afterwards.
    mould.empty = scene;
    // The same sensor noise on both: only the part tells them apart.
    finish(mould.empty, 7 + camera);
    finish(mould.partLeft, 7 + camera);
    return mould;
}
