// The cloud layer on the CPU: the mask read from the image, where the layer sits for a
// camera, the drift, and which faces the mesh holds from below, inside and above.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/cloud_layer.h"

namespace {

struct FaceCounts {
    size_t tops = 0, undersides = 0, z_sides = 0, x_sides = 0;
};

// Faces by their grey level: tops 1.0, undersides 0.7, z sides 0.8, x sides 0.9.
FaceCounts count_faces(const std::vector<float>& mesh) {
    FaceCounts out;
    EXPECT_EQ(mesh.size() % (6 * 9), 0u);
    for (size_t f = 0; f + 54 <= mesh.size(); f += 54) {
        const float grey = mesh[f + 5];
        if (grey == 1.0f) ++out.tops;
        else if (grey == 0.7f) ++out.undersides;
        else if (grey == 0.8f) ++out.z_sides;
        else if (grey == 0.9f) ++out.x_sides;
        else ADD_FAILURE() << "grey " << grey;
    }
    return out;
}

TEST(CloudLayer, MaskIsAlphaAboveNineAndDropsATrailingPartialPixel) {
    const std::vector<uint8_t> pixels{9, 9, 9, 9, 0, 0, 0, 10, 255, 255, 255, 0, 1, 2, 3};
    EXPECT_EQ(cloud_mask_from_image(pixels), (std::vector<bool>{false, true, false}));

    SkyResources sky;
    sky_set_clouds(sky, SkyImage{1, 1, {0, 0, 0, 200}});
    ASSERT_TRUE(sky.cloud_mask.has_value());
    EXPECT_EQ(*sky.cloud_mask, std::vector<bool>{true});
    // A size of zero, or bytes that do not cover the size, leave no clouds.
    for (const SkyImage& bad : {SkyImage{0, 0, {}}, SkyImage{0, 4, {0, 0, 0, 255}}, SkyImage{2, 2, {0, 0, 0, 255}}}) {
        sky_set_clouds(sky, bad);
        EXPECT_FALSE(sky.cloud_mask.has_value()) << bad.width << " x " << bad.height;
    }
}

TEST(CloudLayer, CameraHeightDecidesWhichFacesAreBuilt) {
    // Every other column a cloud: the x sides facing the camera's cell appear.
    const std::vector<bool> mask{true, false};
    const struct {
        double camera_y;
        uint8_t position;
        bool tops, undersides;
    } cases[] = {{100, 1, false, true}, {194, 2, true, true}, {200, 0, true, false}};
    for (const auto& c : cases) {
        const CloudPlacement place = cloud_placement(2, 1, {6, c.camera_y, 6}, {6, int64_t(c.camera_y), 6}, 192.33f, 0);
        EXPECT_EQ(place.key.position, c.position) << c.camera_y;
        std::vector<float> mesh;
        cloud_mesh_build(mask, 2, 1, place.key, 128, mesh);
        const FaceCounts faces = count_faces(mesh);
        EXPECT_EQ(faces.tops > 0, c.tops) << c.camera_y;
        EXPECT_EQ(faces.undersides > 0, c.undersides) << c.camera_y;
        EXPECT_EQ(faces.z_sides, 0u) << "whole rows of cloud have no z sides";
        EXPECT_GT(faces.x_sides, 0u);
        EXPECT_FLOAT_EQ(place.translation[1], float(192.33f - c.camera_y)) << "the underside at the cloud height";
    }
}

TEST(CloudLayer, FullSkyDiscHoldsThreeHundredSeventySevenCellsWithoutSides) {
    std::vector<float> mesh;
    cloud_mesh_build({true}, 1, 1, CloudMeshKey{5, -9, 1}, 128, mesh);
    const FaceCounts faces = count_faces(mesh);
    EXPECT_EQ(faces.undersides, 377u);
    EXPECT_EQ(faces.tops + faces.z_sides + faces.x_sides, 0u);
}

TEST(CloudLayer, SidesFaceOnlyTheCameraCell) {
    // One cloud pixel in a 3 x 3 image: every cloud cell stands alone, yet shows only
    // the sides that look towards the camera's cell (x and z from 0 to 12).
    std::vector<bool> mask(9, false);
    mask[0] = true;
    std::vector<float> mesh;
    cloud_mesh_build(mask, 3, 3, CloudMeshKey{0, 0, 1}, 128, mesh);
    const FaceCounts faces = count_faces(mesh);
    EXPECT_GT(faces.x_sides, 0u);
    EXPECT_GT(faces.z_sides, 0u);
    for (size_t f = 0; f + 54 <= mesh.size(); f += 54) {
        const float grey = mesh[f + 5];
        if (grey != 0.8f && grey != 0.9f) continue;
        // The face's plane and the direction it winds along it tell which side it is.
        const size_t plane = grey == 0.9f ? 0 : 2, along = grey == 0.9f ? 2 : 0;
        const float at = mesh[f + plane];
        const bool low_side = grey == 0.9f ? mesh[f + along] > mesh[f + 18 + along] : mesh[f + along] < mesh[f + 18 + along];
        if (low_side) EXPECT_GE(at, 12.0f) << "a low side lies east or south of the camera's cell";
        else EXPECT_LE(at, 0.0f) << "a high side lies west or north of it";
    }
}

TEST(CloudLayer, NegativeCellsWrapAroundTheImage) {
    // A 3 x 1 image with a cloud only in pixel 0. The camera at x = -5 lies in cloud
    // space at 31 (tile of 36): cell 2. The next cell east is pixel 0 again.
    const CloudPlacement place = cloud_placement(3, 1, {-5, 100, 0}, {-5, 100, 0}, 192.33f, 0);
    EXPECT_EQ(place.key.x, 2);
    std::vector<float> mesh;
    cloud_mesh_build({true, false, false}, 3, 1, place.key, 128, mesh);
    bool east_cell = false, own_cell = false;
    for (size_t f = 0; f + 54 <= mesh.size(); f += 54) {
        if (mesh[f + 5] != 0.7f) continue;
        const float low_x = std::min({mesh[f], mesh[f + 9], mesh[f + 18]});
        east_cell |= low_x == 12.0f;
        own_cell |= low_x == 0.0f;
    }
    EXPECT_TRUE(east_cell);
    EXPECT_FALSE(own_cell);
}

TEST(CloudLayer, DriftRepeatsAfterWidthTimesFourHundredTicksWithoutAJump) {
    const uint64_t width = 256;
    const double period = double(width) * 400;
    const CloudPlacement start = cloud_placement(width, width, {6, 100, 6}, {6, 100, 6}, 192.33f, 0);
    const CloudPlacement again = cloud_placement(width, width, {6, 100, 6}, {6, 100, 6}, 192.33f, period);
    EXPECT_EQ(start.key, again.key);
    EXPECT_FLOAT_EQ(start.translation[0], again.translation[0]);
    // One tick before the repeat the layer lies 0.03 blocks short of where it starts.
    const CloudPlacement before = cloud_placement(width, width, {6, 100, 6}, {6, 100, 6}, 192.33f, period - 1);
    EXPECT_EQ(before.key, start.key);
    EXPECT_NEAR(before.translation[0] - start.translation[0], 0.03f, 1e-3f);
}

TEST(CloudLayer, DriftCarriesTheCameraIntoTheNextCell) {
    // At x = 11.9 the camera is 0.1 short of cell 1; four ticks of drift (0.12) cross.
    const CloudPlacement before = cloud_placement(8, 8, {11.9, 100, 6}, {11, 100, 6}, 192.33f, 3);
    const CloudPlacement after = cloud_placement(8, 8, {11.9, 100, 6}, {11, 100, 6}, 192.33f, 4);
    EXPECT_EQ(before.key.x, 0);
    EXPECT_EQ(after.key.x, 1);
}

TEST(CloudLayer, NonFiniteCamerasAndRangesStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const std::array<double, 3> camera :
         {std::array<double, 3>{nan, nan, nan}, {inf, -inf, inf}, {-1e300, 1e300, 1e300}}) {
        const CloudPlacement place = cloud_placement(4, 4, camera, {0, 0, 0}, 192.33f, nan);
        std::vector<float> mesh;
        cloud_mesh_build(std::vector<bool>(16, true), 4, 4, place.key, 128, mesh);
        EXPECT_LE(mesh.size(), size_t{377} * 2 * 54);
    }
    std::vector<float> mesh;
    cloud_mesh_build({true}, 1, 1, CloudMeshKey{}, std::numeric_limits<float>::quiet_NaN(), mesh);
    EXPECT_LE(mesh.size(), size_t{2} * 54);
    cloud_mesh_build({true}, 1, 1, CloudMeshKey{}, 1e30f, mesh);
    EXPECT_GT(mesh.size(), 0u) << "a huge range is held to a bounded disc";
}

}  // namespace
