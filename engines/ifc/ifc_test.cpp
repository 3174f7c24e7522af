/*
 * Tests the IFC reader and mesher on small models written as text. One group checks how readStep
 * turns the text into instances and typed values, and which error each kind of damage gives. The
 * other takes models on to triangles, in one go with meshIfc or in batches with MeshStream, and
 * checks size, position, facing and order. An empty error string means success throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ifc/model.hpp"
#include "ifc/step.hpp"

namespace norvane::ifc {
namespace {

// A storey lifted 3 m, a 4 × 0.2 m wall 3 m high on it (millimetres), and a space, which has no body.
const char* kModel = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');
FILE_NAME('test.ifc','2026-12-17T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('IFC4'));
ENDSEC;
DATA;
#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);
#2=IFCCARTESIANPOINT((0.,0.,0.));
#3=IFCCARTESIANPOINT((0.,0.,3000.));
#4=IFCAXIS2PLACEMENT3D(#2,$,$);
#5=IFCAXIS2PLACEMENT3D(#3,$,$);
#6=IFCLOCALPLACEMENT($,#4);
#7=IFCLOCALPLACEMENT(#6,#5);
#8=IFCCARTESIANPOINT((2000.,100.));
#9=IFCAXIS2PLACEMENT2D(#8,$);
#10=IFCRECTANGLEPROFILEDEF(.AREA.,'it''s a wall',#9,4000.,200.);
#11=IFCDIRECTION((0.,0.,1.));
#12=IFCEXTRUDEDAREASOLID(#10,#4,#11,3000.);
#13=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#12));
#14=IFCPRODUCTDEFINITIONSHAPE($,$,(#13));
/* a comment; with a semicolon */
#20=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'W1',$,$,#7,#14,$,$);
#21=IFCSPACE('3O2Fr$t4X7Zf8NOew3FLOH',$,'S1',$,$,#7,#14,$,$,$,$);
ENDSEC;
END-ISO-10303-21;
)";

// Values are looked up by their place in the argument list. The doubled quote in #10 must read as
// one, "#9" as a reference to 9, and the '*' in #1 as a derived value.
TEST(IfcReader, ReadsInstancesWithTheirValues) {
  StepFile file;
  ASSERT_EQ(readStep(kModel, file), "");
  const Entity* profile = file.find(10);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->type, "IFCRECTANGLEPROFILEDEF");
  EXPECT_EQ(profile->args[1].text, "it's a wall");
  EXPECT_EQ(profile->args[0].kind, Value::Kind::Enum);
  EXPECT_EQ(profile->args[2].ref, 9u);
  EXPECT_DOUBLE_EQ(profile->args[3].number, 4000);
  EXPECT_EQ(file.find(1)->args[0].kind, Value::Kind::Derived);
}

TEST(IfcReader, RefusesWhatIsNotAWholeModel) {
  const std::string body = "ISO-10303-21;HEADER;ENDSEC;DATA;";
  // The low limit applies to all the cases, but only the last reaches it: five brackets are open
  // at once there, counting the argument list's own.
  StepLimits shallow;
  shallow.maxDepth = 4;
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"PK\x03\x04", "not an IFC file"},
      {body + "#1=IFCWALL('a',", "damaged IFC file at byte"},
      {body + "#1=IFCX(1);#1=IFCX(2);ENDSEC;", "damaged IFC file: entity #1 defined twice"},
      {body + "#1=IFCX(1);", "damaged IFC file: DATA section not closed"},
      {"ISO-10303-21;HEADER;ENDSEC;", "damaged IFC file: no DATA section"},
      {body + "#1=IFCX(((((1)))));ENDSEC;", "IFC file nests too deep"},
  };
  for (const Case& c : cases) {
    StepFile file;
    std::string error = readStep(c.text, file, shallow);
    // Compares the start of the message alone, so the byte position that follows "at byte" is not
    // pinned.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    // A failed read must leave nothing behind, even where an instance was complete before the
    // error.
    EXPECT_TRUE(file.entities.empty());
  }
}

TEST(IfcMeshes, ExtrudesPlacedProfilesInMetres) {
  ModelMeshes meshes;
  ASSERT_EQ(meshIfc(kModel, meshes), "");
  ASSERT_EQ(meshes.elements.size(), 1u);  // the space is left out
  const ElementMesh& wall = meshes.elements[0];
  EXPECT_EQ(wall.expressId, 20u);
  EXPECT_EQ(wall.globalId, "2O2Fr$t4X7Zf8NOew3FLOH");
  // Two caps of two triangles and four sides of two: 12 triangles.
  ASSERT_EQ(wall.positions.size(), 12u * 9);
  float lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  // Coordinates run x, y, z, so the index modulo 3 gives the axis.
  for (std::size_t i = 0; i < wall.positions.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3], wall.positions[i]);
    hi[i % 3] = std::max(hi[i % 3], wall.positions[i]);
  }
  // The profile is 4000 by 200 around (2000, 100), so x runs from 0 to 4000 and y from 0 to 200
  // millimetres. The placement lifts it by 3000 and the extrusion adds 3000, hence 3 to 6 metres
  // in z.
  EXPECT_FLOAT_EQ(lo[0], 0);
  EXPECT_FLOAT_EQ(hi[0], 4);
  EXPECT_FLOAT_EQ(lo[1], 0);
  EXPECT_FLOAT_EQ(hi[1], 0.2f);
  EXPECT_FLOAT_EQ(lo[2], 3);
  EXPECT_FLOAT_EQ(hi[2], 6);
  // Every face points away from the wall's centre.
  for (std::size_t t = 0; t < wall.positions.size(); t += 9) {
    float c[3] = {2, 0.1f, 4.5f};
    float d = 0;
    // Dots the normal with the way from the centre to the triangle's first corner. On the top face
    // this is (6 - 4.5) * 1 = 1.5; a normal turned inwards would make it negative. One corner is
    // enough, as all points of a flat face give the same result.
    for (int k = 0; k < 3; ++k) d += (wall.positions[t + k] - c[k]) * wall.normals[t + k];
    EXPECT_GT(d, 0) << "triangle " << t / 9;
  }
  std::vector<std::uint8_t> encoded = encodeMeshes(meshes);
  // The last term is positions and normals for 12 triangles of 9 four-byte floats, 864 bytes; with
  // the 36 before it the total is 900.
  EXPECT_EQ(encoded.size(), 4u + 4 + 4 + 24 + 2 * 12 * 9 * 4);
}

TEST(IfcMeshes, RefusesSharedRepresentationsThatFanOutWithoutEnd) {
  // Each level maps the one below twice: 2^30 visits for a few lines of text.
  std::string model = "ISO-10303-21;HEADER;ENDSEC;DATA;\n";
  // Each level takes three numbers: a mapped item, its map and a representation that lists the
  // next level's item twice. Level 0 uses #100 to #102 and points at #103. The last level points
  // at #190, which is not defined, so no real body is ever reached.
  for (int level = 0; level < 30; ++level) {
    int item = 100 + level * 3;
    model += "#" + std::to_string(item) + "=IFCMAPPEDITEM(#" + std::to_string(item + 1) + ",$);\n";
    model += "#" + std::to_string(item + 1) + "=IFCREPRESENTATIONMAP($,#" + std::to_string(item + 2) + ");\n";
    model += "#" + std::to_string(item + 2) + "=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#" + std::to_string(item + 3) +
             ",#" + std::to_string(item + 3) + "));\n";
  }
  // Ties a wall to the top of the chain, so that meshing the wall walks all of it.
  model += "#1=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#100));\n#2=IFCPRODUCTDEFINITIONSHAPE($,$,(#1));\n";
  model += "#3=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,#2,$,$);\nENDSEC;END-ISO-10303-21;";
  ModelMeshes meshes;
  EXPECT_EQ(meshIfc(model, meshes), "IFC model too complex to show");
  // The refusal must not leave a partly built model for the caller.
  EXPECT_TRUE(meshes.elements.empty());
}

TEST(IfcMeshes, StreamsElementsInBatchesInFileOrder) {
  std::string model = kModel;
  // A second wall after the first, sharing its body.
  model.replace(model.find("#21=IFCSPACE"), 0, "#19=IFCWALL('1O2Fr$t4X7Zf8NOew3FLOH',$,'W0',$,$,#7,#14,$,$);\n");
  StepFile file;
  ASSERT_EQ(readStep(model, file), "");
  // The stream takes over the parsed file, so `file` is not used after this.
  MeshStream stream(std::move(file));
  ModelMeshes batch;
  std::vector<std::uint32_t> order;
  // Asks for one element at a time and reuses the same batch. The size check inside shows that
  // earlier elements do not pile up in it.
  while (stream.next(batch, 1)) {
    ASSERT_EQ(batch.elements.size(), 1u);
    order.push_back(batch.elements[0].expressId);
  }
  EXPECT_EQ(stream.error(), "");
  // The line for #19 was put in after that of #20, yet 19 is expected first: the order checked
  // here follows the instance numbers, not the lines of the text.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{19, 20}));
  // Asking again after the end must give false once more.
  EXPECT_FALSE(stream.next(batch, 1));
}

}  // namespace
}  // namespace norvane::ifc
