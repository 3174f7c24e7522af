/*
 * Turns the building elements of a parsed STEP file into flat-shaded triangle meshes and packs
 * such meshes into a byte buffer. A Builder reads the length unit, sorts the entity ids and then
 * walks them with a cursor. For an element with a shape it works out the placement frame, descends
 * through the shape's items and passes the resulting triangles to emit, the one place that appends
 * to a mesh. Visit and float counters run over the whole model, and passing a limit sets an error
 * that ends the walk. buildMeshes drains a Builder in one call, while MeshStream keeps one alive
 * and draws batches from it.
 */
#include "model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace norvane::ifc {
namespace {

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec a) { return std::sqrt(dot(a, a)); }
bool finite(Vec a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// Scales to length 1. A zero, tiny or non-finite vector has no usable direction, so the caller's
// fallback is returned instead.
Vec unit(Vec a, Vec fallback) {
  double l = length(a);
  return l > 1e-12 && std::isfinite(l) ? a * (1 / l) : fallback;
}

// An orthonormal frame: a point given in it lies at o + x·px + y·py + z·pz.
struct Frame {
  // The default is the identity frame, which stands in wherever a placement is absent or cannot be
  // resolved.
  Vec o, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  Vec point(Vec p) const { return o + x * p.x + y * p.y + z * p.z; }
  Vec dir(Vec d) const { return x * d.x + y * d.y + z * d.z; }
  // Composes two frames, so that coordinates given in inner come out in the space this frame is
  // placed in. The origin goes through point and the axes through dir, because a direction must
  // not be shifted by o. The order matters: the outer frame is on the left.
  Frame then(const Frame& inner) const { return {point(inner.o), dir(inner.x), dir(inner.y), dir(inner.z)}; }
};

// Builds a right-handed frame from a z axis and a rough x direction. The part of ref along z is
// removed, so ref need not be perpendicular: axis (0,0,1) with ref (1,0,1) gives x = (1,0,0) and y
// = (0,1,0).
Frame frameFrom(Vec origin, Vec axis, Vec ref) {
  Frame f;
  f.o = origin;
  f.z = unit(axis, {0, 0, 1});
  Vec x = ref - f.z * dot(ref, f.z);
  // A ref parallel to z, or a zero one, leaves nothing to normalise. World X then takes its place,
  // or world Y when z itself lies close to X, so the projection cannot vanish again.
  if (length(x) < 1e-9) x = std::fabs(f.z.x) < 0.9 ? Vec{1, 0, 0} - f.z * f.z.x : Vec{0, 1, 0} - f.z * f.z.y;
  f.x = unit(x, {1, 0, 0});
  f.y = cross(f.z, f.x);
  return f;
}

// Types that next skips even if they carry a shape: they describe spaces, cut-outs or drawing
// aids, not solid parts.
const std::unordered_set<std::string_view> kWithoutBody = {
    "IFCSPACE", "IFCOPENINGELEMENT", "IFCOPENINGSTANDARDCASE", "IFCANNOTATION", "IFCGRID", "IFCVIRTUALELEMENT"};

// Holds the state of one pass over a model. It keeps references to the file and the limits, so
// both must outlive it.
class Builder {
 public:
  Builder(const StepFile& file, const MeshLimits& limits) : f_(file), limits_(limits) {
    // The unit comes first, since point scales by unit_ and placements_ stores frames that are
    // already scaled.
    readUnit();
    ids_.reserve(f_.entities.size());
    for (const auto& [id, entity] : f_.entities) ids_.push_back(id);
    // Sorting by id makes the output order repeatable, whatever order the entity table iterates
    // in.
    std::sort(ids_.begin(), ids_.end());
  }

  bool done() const { return cursor_ >= ids_.size(); }

  // Meshes elements in file order until `max` more have geometry or the file ends.
  std::string next(ModelMeshes& out, std::size_t max) {
    std::size_t added = 0;
    while (cursor_ < ids_.size() && added < max) {
      std::uint32_t id = ids_[cursor_++];
      const Entity& e = f_.entities.at(id);
      // Elements are recognised by their attributes, not by a list of types: a string at index 0,
      // the placement at 5 and the product shape at 6. The size test comes first because those
      // indices are read directly.
      if (e.args.size() < 7 || e.args[0].kind != Value::Kind::String || kWithoutBody.count(e.type)) continue;
      const Entity* shape = ref(e.args[6], "IFCPRODUCTDEFINITIONSHAPE");
      if (!shape) continue;
      ElementMesh mesh;
      mesh.expressId = id;
      mesh.globalId = e.args[0].text;
      mesh.type = e.type;
      Frame placement = e.args[5].kind == Value::Kind::Ref ? placementOf(e.args[5].ref, 0) : Frame{};
      for (const Entity* rep : bodyRepresentations(*shape)) items(*rep, placement, mesh, 0);
      // A refusal drops the mesh in hand, but elements finished earlier in this call remain in
      // out, so callers have to discard them.
      if (!error_.empty()) return error_;
      // Elements without a single triangle are left out and do not count towards max.
      if (!mesh.positions.empty()) {
        out.elements.push_back(std::move(mesh));
        ++added;
      }
    }
    return {};
  }

 private:
  // Follows a reference. Null comes back for a value that is not a reference, for an id the file
  // does not define and, when a type is named, for an entity of another type. The comparison is
  // exact, so subtypes do not match.
  const Entity* ref(const Value& v, std::string_view type = {}) const {
    if (v.kind != Value::Kind::Ref) return nullptr;
    const Entity* e = f_.find(v.ref);
    if (!e || (!type.empty() && e->type != type)) return nullptr;
    return e;
  }

  static const Value* arg(const Entity& e, std::size_t i) { return i < e.args.size() ? &e.args[i] : nullptr; }

  // Measures may be wrapped in a type name, so IFCLENGTHMEASURE(2.5) is unwrapped to 2.5 first.
  // Anything that is not a finite number gives the fallback.
  static double num(const Value* v, double fallback) {
    while (v && v->kind == Value::Kind::Typed && !v->items.empty()) v = &v->items[0];
    return v && v->isNumber() && std::isfinite(v->number) ? v->number : fallback;
  }

  // Missing components become 0, which lets two-dimensional points share this code and lie at z =
  // 0.
  static Vec coords(const Value* list, double scale) {
    Vec p;
    if (!list || list->kind != Value::Kind::List) return p;
    const auto& c = list->items;
    p.x = c.size() > 0 ? num(&c[0], 0) * scale : 0;
    p.y = c.size() > 1 ? num(&c[1], 0) * scale : 0;
    p.z = c.size() > 2 ? num(&c[2], 0) * scale : 0;
    return p;
  }

  // Cartesian points carry lengths; directions do not.
  Vec point(const Value& v) const {
    const Entity* e = ref(v, "IFCCARTESIANPOINT");
    return e ? coords(arg(*e, 0), unit_) : Vec{};
  }
  // Empty when the direction is absent, so that each caller can supply the default for its own
  // axis.
  std::optional<Vec> direction(const Value* v) const {
    const Entity* e = v ? ref(*v, "IFCDIRECTION") : nullptr;
    if (!e) return std::nullopt;
    return coords(arg(*e, 0), 1);
  }

  Frame axisPlacement(const Value& v) const {
    const Entity* e = ref(v);
    if (!e || e->args.empty()) return {};
    Vec origin = point(e->args[0]);
    if (e->type == "IFCAXIS2PLACEMENT2D") {
      Vec refDir = direction(arg(*e, 1)).value_or(Vec{1, 0, 0});
      // A 2D placement may only turn within its plane, so any z part of the reference is dropped.
      refDir.z = 0;
      return frameFrom(origin, {0, 0, 1}, refDir);
    }
    if (e->type == "IFCAXIS2PLACEMENT3D") {
      return frameFrom(origin, direction(arg(*e, 1)).value_or(Vec{0, 0, 1}), direction(arg(*e, 2)).value_or(Vec{1, 0, 0}));
    }
    return {};
  }

  // Resolves a placement through its chain of parents and caches the result, as many elements can
  // share the same parents. The depth limit ends a chain that leads back to itself, with the
  // identity frame at the cut.
  Frame placementOf(std::uint32_t id, std::size_t depth) {
    if (auto it = placements_.find(id); it != placements_.end()) return it->second;
    const Entity* e = f_.find(id);
    Frame frame;
    if (e && e->type == "IFCLOCALPLACEMENT" && e->args.size() >= 2 && depth < limits_.maxDepth) {
      Frame parent = e->args[0].kind == Value::Kind::Ref ? placementOf(e->args[0].ref, depth + 1) : Frame{};
      frame = parent.then(axisPlacement(e->args[1]));
    }
    placements_[id] = frame;
    return frame;
  }

  // Representations named Body win. Only when there are none are the others used, without those
  // that hold lines, footprints, boxes or annotations, which would otherwise be drawn as if they
  // were the solid.
  std::vector<const Entity*> bodyRepresentations(const Entity& shape) const {
    std::vector<const Entity*> body, other;
    const Value* reps = arg(shape, 2);
    if (!reps || reps->kind != Value::Kind::List) return body;
    for (const Value& r : reps->items) {
      const Entity* rep = ref(r);
      if (!rep || rep->args.size() < 4) continue;
      const std::string& id = rep->args[1].text;
      if (id == "Body") body.push_back(rep);
      else if (id != "Axis" && id != "FootPrint" && id != "Box" && id != "Annotation") other.push_back(rep);
    }
    return body.empty() ? other : body;
  }

  void items(const Entity& rep, const Frame& frame, ElementMesh& mesh, std::size_t depth) {
    const Value* list = arg(rep, 3);
    if (!list || list->kind != Value::Kind::List) return;
    for (const Value& v : list->items) item(v, frame, mesh, depth);
  }

  // Dispatches on the item's type, and wrappers such as breps, surface models and mapped items
  // recurse with depth + 1. Types not listed add nothing and are not an error. Once error_ is set,
  // further items return at once.
  void item(const Value& v, const Frame& frame, ElementMesh& mesh, std::size_t depth) {
    const Entity* e = ref(v);
    if (!e || depth >= limits_.maxDepth || !error_.empty()) return;
    // Depth alone does not bound the work: if ten items each map to a representation of ten more,
    // five levels already make 100,000 visits. The count runs over the whole model and is not
    // reset between elements.
    if (++visits_ > limits_.maxItemVisits) {
      error_ = "IFC model too complex to show";
      return;
    }
    const std::string& t = e->type;
    if (t == "IFCEXTRUDEDAREASOLID") {
      extrusion(*e, frame, mesh);
    } else if (t == "IFCFACETEDBREP") {
      if (const Value* shell = arg(*e, 0)) item(*shell, frame, mesh, depth + 1);
    } else if (t == "IFCCLOSEDSHELL" || t == "IFCOPENSHELL" || t == "IFCCONNECTEDFACESET") {
      if (const Value* faces = arg(*e, 0); faces && faces->kind == Value::Kind::List)
        for (const Value& face : faces->items) facetedFace(face, frame, mesh);
    } else if (t == "IFCFACEBASEDSURFACEMODEL" || t == "IFCSHELLBASEDSURFACEMODEL") {
      if (const Value* sets = arg(*e, 0); sets && sets->kind == Value::Kind::List)
        for (const Value& set : sets->items) item(set, frame, mesh, depth + 1);
    } else if (t == "IFCTRIANGULATEDFACESET") {
      indexedFaces(*e, arg(*e, 3), false, frame, mesh);
    } else if (t == "IFCPOLYGONALFACESET") {
      indexedFaces(*e, arg(*e, 2), true, frame, mesh);
    } else if (t == "IFCBOOLEANRESULT" || t == "IFCBOOLEANCLIPPINGRESULT") {
      // Cuts are not applied: the first operand is drawn whole.
      if (const Value* first = arg(*e, 1)) item(*first, frame, mesh, depth + 1);
    } else if (t == "IFCMAPPEDITEM") {
      mapped(*e, frame, mesh, depth);
    }
  }

  // Draws a shared representation at another place. The depth passed on keeps a map that contains
  // itself from recursing without end.
  void mapped(const Entity& e, const Frame& frame, ElementMesh& mesh, std::size_t depth) {
    const Entity* source = ref(e.args.empty() ? Value{} : e.args[0], "IFCREPRESENTATIONMAP");
    if (!source || source->args.size() < 2) return;
    Frame target;
    if (const Entity* op = e.args.size() > 1 ? ref(e.args[1]) : nullptr; op && op->args.size() >= 3) {
      Vec axis1 = direction(arg(*op, 0)).value_or(Vec{1, 0, 0});
      Vec axis3 = direction(arg(*op, 4)).value_or(Vec{0, 0, 1});
      target = frameFrom(point(op->args[2]), axis3, axis1);
      double scale = num(arg(*op, 3), 1);
      // Scaling the axes but not the origin sizes the shape about its own origin: with scale 2,
      // the point (1,0,0) lands at o + 2x. The normals need no correction, since emit derives them
      // from the final points.
      target.x = target.x * scale;
      target.y = target.y * scale;
      target.z = target.z * scale;
    }
    const Entity* rep = ref(source->args[1]);
    // Read from right to left: a point goes through the map's origin placement, then the target,
    // then the frame of the element.
    if (rep) items(*rep, frame.then(target).then(axisPlacement(source->args[0])), mesh, depth + 1);
  }

  // The closed outline of a profile in its own plane (z = 0), counter-clockwise.
  std::vector<Vec> profile(const Value& v) {
    std::vector<Vec> loop;
    const Entity* e = ref(v);
    if (!e) return loop;
    const std::string& t = e->type;
    if (t == "IFCRECTANGLEPROFILEDEF" && e->args.size() >= 5) {
      // Half sizes, because the rectangle is centred on its position: 4000 by 200 in millimetres
      // gives hx = 2 and hy = 0.1 metres.
      double hx = num(&e->args[3], 0) * unit_ / 2, hy = num(&e->args[4], 0) * unit_ / 2;
      loop = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
      place2d(loop, e->args[2]);
    } else if (t == "IFCCIRCLEPROFILEDEF" && e->args.size() >= 4) {
      double r = num(&e->args[3], 0) * unit_;
      constexpr int kSegments = 24;
      // The first point is not repeated at the end; loops here are closed implicitly, with the
      // last point joining the first.
      for (int i = 0; i < kSegments; ++i) {
        double a = 2 * std::numbers::pi * i / kSegments;
        loop.push_back({r * std::cos(a), r * std::sin(a), 0});
      }
      place2d(loop, e->args[2]);
    } else if ((t == "IFCARBITRARYCLOSEDPROFILEDEF" || t == "IFCARBITRARYPROFILEDEFWITHVOIDS") && e->args.size() >= 3) {
      // Such a curve may wind either way, and extrusion settles the direction.
      loop = curvePoints(e->args[2]);
    }
    return loop;
  }

  void place2d(std::vector<Vec>& loop, const Value& position) const {
    if (position.kind != Value::Kind::Ref) return;
    Frame f = axisPlacement(position);
    for (Vec& p : loop) p = f.point(p);
  }

  std::vector<Vec> curvePoints(const Value& v) {
    std::vector<Vec> loop;
    const Entity* e = ref(v);
    if (!e || e->args.empty()) return loop;
    if (e->type == "IFCPOLYLINE") {
      const Value& pts = e->args[0];
      // A curve over the limit yields an empty loop instead of a shortened one, so the caller
      // draws nothing for it.
      if (pts.kind != Value::Kind::List || pts.items.size() > limits_.maxLoopPoints) return loop;
      for (const Value& p : pts.items) loop.push_back(point(p));
    } else if (e->type == "IFCINDEXEDPOLYCURVE") {
      const Entity* list = ref(e->args[0]);
      const Value* c = list ? arg(*list, 0) : nullptr;
      if (!c || c->kind != Value::Kind::List || c->items.size() > limits_.maxLoopPoints) return loop;
      for (const Value& p : c->items) loop.push_back(coords(&p, unit_));
    }
    // Files often repeat the first point to close the curve. The copy would make an edge of zero
    // length, so it is removed.
    if (loop.size() > 1) {
      Vec d = loop.front() - loop.back();
      if (length(d) < 1e-9) loop.pop_back();
    }
    return loop;
  }

  // Sweeps the profile along a direction: two caps from the same outline, and two triangles for
  // each side edge.
  void extrusion(const Entity& e, const Frame& frame, ElementMesh& mesh) {
    if (e.args.size() < 4) return;
    std::vector<Vec> base = profile(e.args[0]);
    if (base.size() < 3) return;
    Frame solid = frame.then(e.args[1].kind == Value::Kind::Ref ? axisPlacement(e.args[1]) : Frame{});
    // The direction is normalised first, so its length in the file has no effect and only the
    // depth sets the distance.
    Vec along = unit(direction(&e.args[2]).value_or(Vec{0, 0, 1}), {0, 0, 1}) * (num(&e.args[3], 0) * unit_);
    if (length(along) < 1e-12) return;
    // Shoelace sum, twice the signed area of the outline: positive when it runs counter-clockwise
    // seen from +z. A unit square gives 2.
    double area = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
      const Vec& a = base[i];
      const Vec& b = base[(i + 1) % base.size()];
      area += a.x * b.y - b.x * a.y;
    }
    // Outward faces: the outline runs counter-clockwise seen from where the extrusion goes.
    if ((area < 0) == (along.z > 0)) std::reverse(base.begin(), base.end());
    std::vector<Vec> bottom, top;
    for (const Vec& p : base) {
      bottom.push_back(solid.point(p));
      top.push_back(solid.point(p + along));
    }
    Vec up = solid.dir(along);
    for (const auto& tri : triangulate(top, up)) emit(mesh, top[tri[0]], top[tri[1]], top[tri[2]]);
    // The bottom is triangulated about the same up vector, then two corners of each triangle are
    // swapped so that it faces away from the sweep.
    for (const auto& tri : triangulate(bottom, up)) emit(mesh, bottom[tri[0]], bottom[tri[2]], bottom[tri[1]]);
    for (std::size_t i = 0; i < base.size(); ++i) {
      std::size_t j = (i + 1) % base.size();
      // For the edge (0,0) to (1,0) of a counter-clockwise square swept up, this order gives the
      // normal (0,-1,0), which points out of the solid.
      emit(mesh, bottom[i], bottom[j], top[j]);
      emit(mesh, bottom[i], top[j], top[i]);
    }
  }

  void facetedFace(const Value& v, const Frame& frame, ElementMesh& mesh) {
    const Entity* face = ref(v, "IFCFACE");
    if (!face || face->args.empty() || face->args[0].kind != Value::Kind::List) return;
    // Inner bounds (holes) are not cut out: the outer one is drawn.
    const Entity* bound = nullptr;
    for (const Value& b : face->args[0].items) {
      const Entity* candidate = ref(b);
      if (!candidate) continue;
      // The first bound that resolves is kept as a fallback, and a bound marked as outer replaces
      // it wherever it stands in the list.
      if (!bound || candidate->type == "IFCFACEOUTERBOUND") bound = candidate;
      if (candidate->type == "IFCFACEOUTERBOUND") break;
    }
    if (!bound || bound->args.size() < 2) return;
    const Entity* loopEntity = ref(bound->args[0], "IFCPOLYLOOP");
    if (!loopEntity || loopEntity->args.empty() || loopEntity->args[0].kind != Value::Kind::List) return;
    const auto& pts = loopEntity->args[0].items;
    if (pts.size() > limits_.maxLoopPoints) return;
    std::vector<Vec> loop;
    for (const Value& p : pts) loop.push_back(frame.point(point(p)));
    // An orientation of false means the loop runs against the face, so it is turned round to keep
    // the normal right.
    if (bound->args[1].kind == Value::Kind::Enum && bound->args[1].text == "F") std::reverse(loop.begin(), loop.end());
    polygon(mesh, loop);
  }

  // Draws faces that index into a shared point list. The points are placed in the world once,
  // before the faces. A triangulated set holds its index lists directly, while a polygonal one
  // refers to face entities that hold them.
  void indexedFaces(const Entity& e, const Value* faces, bool polygonal, const Frame& frame, ElementMesh& mesh) {
    const Entity* list = e.args.empty() ? nullptr : ref(e.args[0], "IFCCARTESIANPOINTLIST3D");
    const Value* c = list ? arg(*list, 0) : nullptr;
    if (!c || c->kind != Value::Kind::List || !faces || faces->kind != Value::Kind::List) return;
    std::vector<Vec> points;
    points.reserve(c->items.size());
    for (const Value& p : c->items) points.push_back(frame.point(coords(&p, unit_)));
    for (const Value& f : faces->items) {
      const Value* indices = &f;
      if (polygonal) {
        const Entity* face = ref(f);
        indices = face ? arg(*face, 0) : nullptr;
      }
      if (!indices || indices->kind != Value::Kind::List || indices->items.size() > limits_.maxLoopPoints) continue;
      std::vector<Vec> loop;
      for (const Value& i : indices->items) {
        double n = num(&i, 0);
        // Indices count from 1, so with 8 points the valid range is 1 to 8. One bad index, or a
        // value that is not a number, empties the loop and polygon then skips that face alone.
        if (n < 1 || n > static_cast<double>(points.size())) {
          loop.clear();
          break;
        }
        loop.push_back(points[static_cast<std::size_t>(n) - 1]);
      }
      polygon(mesh, loop);
    }
  }

  void polygon(ElementMesh& mesh, const std::vector<Vec>& loop) {
    if (loop.size() < 3) return;
    // Newell's method: every edge adds to the normal, so a concave corner or collinear points at
    // the start cannot spoil it. A counter-clockwise unit square in the xy plane sums to (0,0,2).
    Vec normal;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const Vec& a = loop[i];
      const Vec& b = loop[(i + 1) % loop.size()];
      normal = normal + Vec{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    for (const auto& tri : triangulate(loop, normal)) emit(mesh, loop[tri[0]], loop[tri[1]], loop[tri[2]]);
  }

  // Ear clipping in the plane across `normal`; the outline must wind counter-clockwise about it.
  static std::vector<std::array<std::size_t, 3>> triangulate(const std::vector<Vec>& loop, Vec normal) {
    std::vector<std::array<std::size_t, 3>> out;
    std::size_t n = loop.size();
    if (n < 3) return out;
    Vec w = unit(normal, {0, 0, 1});
    // Any two axes across w will do, provided u, v and w are right-handed: then counter-clockwise
    // about the normal stays counter-clockwise in p. The seed axis switches near X to keep the
    // cross product away from zero.
    Vec u = unit(cross(std::fabs(w.x) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0}, w), {1, 0, 0});
    Vec v = cross(w, u);
    std::vector<std::array<double, 2>> p(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = {dot(loop[i], u), dot(loop[i], v)};
    // Twice the signed area of a triangle, positive for a left turn.
    auto turn = [&](std::size_t a, std::size_t b, std::size_t c) {
      return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[b][1] - p[a][1]) * (p[c][0] - p[a][0]);
    };
    std::vector<std::size_t> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = i;
    std::size_t guard = 0;
    // Each pass removes one ear or leaves the loop, so it ends after at most n - 3 cuts.
    while (idx.size() > 3 && guard < 2 * n * n + 16) {
      bool clipped = false;
      for (std::size_t k = 0; k < idx.size(); ++k) {
        ++guard;
        std::size_t a = idx[(k + idx.size() - 1) % idx.size()], b = idx[k], c = idx[(k + 1) % idx.size()];
        // A reflex or straight corner cannot be an ear.
        if (turn(a, b, c) <= 0) continue;
        bool inside = false;
        for (std::size_t m : idx) {
          if (m == a || m == b || m == c) continue;
          // Points on the border count as inside, so an ear that touches another vertex is not
          // cut.
          if (turn(a, b, m) >= 0 && turn(b, c, m) >= 0 && turn(c, a, m) >= 0) {
            inside = true;
            break;
          }
        }
        if (inside) continue;
        out.push_back({a, b, c});
        idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(k));
        clipped = true;
        break;
      }
      if (!clipped) break;
    }
    // What ear clipping could not take (degenerate or self-touching outlines) is fanned.
    for (std::size_t k = 1; k + 1 < idx.size(); ++k) out.push_back({idx[0], idx[k], idx[k + 1]});
    return out;
  }

  // Appends one triangle with its flat normal, taken from the winding a, b, c. Positions and
  // normals grow together and stay equal in length, which encodeMeshes relies on.
  void emit(ElementMesh& mesh, Vec a, Vec b, Vec c) {
    Vec n = cross(b - a, c - a);
    double l = length(n);
    // Written as a negation so that a NaN length is rejected too. Slivers without area have no
    // normal and are dropped silently.
    if (!(l > 1e-18) || !finite(a) || !finite(b) || !finite(c)) return;
    n = n * (1 / l);
    // Counts position floats only, nine a triangle; the normals take as much again.
    floats_ += 9;
    if (floats_ > limits_.maxFloats) {
      error_ = "IFC model too large to show";
      return;
    }
    for (const Vec& p : {a, b, c}) {
      mesh.positions.insert(mesh.positions.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
      mesh.normals.insert(mesh.normals.end(), {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
    }
  }

  // Sets the factor from file lengths to metres. It stays 1 when no length unit is found or the
  // prefix is not one of those below.
  void readUnit() {
    for (const auto& [id, e] : f_.entities) {
      if (e.type != "IFCSIUNIT" || e.args.size() < 4) continue;
      if (e.args[1].kind != Value::Kind::Enum || e.args[1].text != "LENGTHUNIT") continue;
      const std::string& prefix = e.args[2].kind == Value::Kind::Enum ? e.args[2].text : std::string();
      if (prefix == "MILLI") unit_ = 0.001;
      else if (prefix == "CENTI") unit_ = 0.01;
      else if (prefix == "DECI") unit_ = 0.1;
      else if (prefix == "KILO") unit_ = 1000;
      return;
    }
  }

  const StepFile& f_;
  const MeshLimits& limits_;
  double unit_ = 1;
  std::size_t floats_ = 0;
  std::size_t visits_ = 0;
  std::string error_;
  std::unordered_map<std::uint32_t, Frame> placements_;
  std::vector<std::uint32_t> ids_;
  std::size_t cursor_ = 0;
};

// Lowest byte first, whatever the host's own order: 0x01020304 becomes 04 03 02 01.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies each float's bits into an integer and writes that lowest byte first, so 1.0 becomes 00 00
// 80 3F on any host with IEEE floats.
void putFloats(std::vector<std::uint8_t>& out, const std::vector<float>& values) {
  std::size_t at = out.size();
  out.resize(at + values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    for (int b = 0; b < 4; ++b) out[at + i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
}

}  // namespace

// Builds into a local, so out keeps its old content when the model is refused.
std::string buildMeshes(const StepFile& file, ModelMeshes& out, const MeshLimits& limits) {
  ModelMeshes built;
  Builder builder(file, limits);
  std::string error = builder.next(built, SIZE_MAX);
  if (error.empty()) out = std::move(built);
  return error;
}

// The Builder refers to file and limits in this same object. They must therefore be declared
// before it, and the State must not be moved or copied, which holding it by pointer ensures.
struct MeshStream::State {
  StepFile file;
  MeshLimits limits;
  Builder builder;
  State(StepFile&& f, const MeshLimits& l) : file(std::move(f)), limits(l), builder(file, limits) {}
};

MeshStream::MeshStream(StepFile file, const MeshLimits& limits) : state_(std::make_unique<State>(std::move(file), limits)) {}
// Defined here because the unique_ptr needs the complete State to delete it.
MeshStream::~MeshStream() = default;

// A max of 0 returns false without advancing, so pass at least 1.
bool MeshStream::next(ModelMeshes& out, std::size_t max) {
  out.elements.clear();
  if (!error_.empty() || state_->builder.done()) return false;
  error_ = state_->builder.next(out, max);
  if (!error_.empty()) out.elements.clear();
  // The last batch can turn out empty when only entities without geometry were left; that also
  // reads as the end.
  return error_.empty() && !out.elements.empty();
}

std::string meshIfc(std::string_view text, ModelMeshes& out) {
  StepFile file;
  std::string error = readStep(text, file);
  if (!error.empty()) return error;
  return buildMeshes(file, out);
}

// An element takes 32 bytes of header and 8 bytes a float of position, so one triangle needs 32 +
// 72 = 104 bytes.
std::vector<std::uint8_t> encodeMeshes(const ModelMeshes& meshes) {
  std::vector<std::uint8_t> out;
  put32(out, static_cast<std::uint32_t>(meshes.elements.size()));
  for (const ElementMesh& m : meshes.elements) {
    put32(out, m.expressId);
    put32(out, static_cast<std::uint32_t>(m.positions.size()));
    std::array<std::uint8_t, 24> guid{};
    // GlobalIds have 22 characters in IFC and leave two zero bytes; a longer text is cut at 24.
    std::memcpy(guid.data(), m.globalId.data(), std::min<std::size_t>(m.globalId.size(), guid.size()));
    out.insert(out.end(), guid.begin(), guid.end());
    putFloats(out, m.positions);
    putFloats(out, m.normals);
  }
  return out;
}

}  // namespace norvane::ifc
