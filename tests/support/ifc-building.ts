// Our own writer of small IFC4 models for tests and benchmarks: a building of storeys, each
// with a floor slab and four walls, a column on the ground floor, and known GlobalIds.

export const BUILDING = { width: 10, depth: 8, storeyHeight: 3.2, wallHeight: 3, slab: 0.2, wall: 0.2, columnRadius: 0.3 };

/** GlobalIds are 22 characters of the IFC alphabet; ours say what they name. */
export function guid(tag: string): string {
  return tag.replace(/[^0-9A-Za-z_$]/g, "_").padEnd(22, "0").slice(0, 22);
}

export const GUIDS = {
  slab: (storey: number) => guid(`Slab${storey}`),
  wall: (storey: number, side: "S" | "E" | "N" | "W") => guid(`Wall${storey}${side}`),
  column: guid("Column1"),
};

class Writer {
  private lines: string[] = [];
  private next = 1;

  add(entity: string): string {
    const id = `#${this.next++}`;
    this.lines.push(`${id}=${entity};`);
    return id;
  }

  text(): string {
    return [
      "ISO-10303-21;",
      "HEADER;",
      "FILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');",
      "FILE_NAME('building.ifc','2026-12-17T00:00:00',('Norvane tests'),('Norvane'),'','Norvane test writer','');",
      "FILE_SCHEMA(('IFC4'));",
      "ENDSEC;",
      "DATA;",
      ...this.lines,
      "ENDSEC;",
      "END-ISO-10303-21;",
      "",
    ].join("\n");
  }
}

const n = (v: number) => (Number.isInteger(v) ? `${v}.` : String(v));

export interface BuildingOptions {
  storeys?: number;
  /** Extra columns spread over the ground floor, for large models. */
  extraColumns?: number;
}

export function ifcBuilding({ storeys = 2, extraColumns = 0 }: BuildingOptions = {}): string {
  const w = new Writer();
  const { width, depth, storeyHeight, wallHeight, slab, wall, columnRadius } = BUILDING;
  const point = (x: number, y: number, z?: number) => w.add(`IFCCARTESIANPOINT((${[x, y, ...(z === undefined ? [] : [z])].map(n).join(",")}))`);
  const origin = point(0, 0, 0);
  const up = w.add("IFCDIRECTION((0.,0.,1.))");
  const world = w.add(`IFCAXIS2PLACEMENT3D(${origin},$,$)`);
  const unit = w.add("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)");
  const units = w.add(`IFCUNITASSIGNMENT((${unit}))`);
  const context = w.add(`IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,${world},$)`);
  const project = w.add(`IFCPROJECT('${guid("Project")}',$,'Test tower',$,$,$,$,(${context}),${units})`);
  const placeAt = (parent: string | null, x: number, y: number, z: number) =>
    w.add(`IFCLOCALPLACEMENT(${parent ?? "$"},${w.add(`IFCAXIS2PLACEMENT3D(${point(x, y, z)},$,$)`)})`);
  const sitePlacement = placeAt(null, 0, 0, 0);
  const site = w.add(`IFCSITE('${guid("Site")}',$,'Site',$,$,${sitePlacement},$,$,.ELEMENT.,$,$,$,$,$)`);
  const buildingPlacement = placeAt(sitePlacement, 0, 0, 0);
  const building = w.add(`IFCBUILDING('${guid("Building")}',$,'Tower',$,$,${buildingPlacement},$,$,.ELEMENT.,$,$,$)`);
  w.add(`IFCRELAGGREGATES('${guid("RelProject")}',$,$,$,${project},(${site}))`);
  w.add(`IFCRELAGGREGATES('${guid("RelSite")}',$,$,$,${site},(${building}))`);

  // A box of that size whose corner sits at (x, y) of the element's placement.
  const box = (x: number, y: number, dx: number, dy: number, height: number) => {
    const centre = w.add(`IFCAXIS2PLACEMENT2D(${point(x + dx / 2, y + dy / 2)},$)`);
    const profile = w.add(`IFCRECTANGLEPROFILEDEF(.AREA.,$,${centre},${n(dx)},${n(dy)})`);
    return w.add(`IFCEXTRUDEDAREASOLID(${profile},${world},${up},${n(height)})`);
  };
  const cylinder = (x: number, y: number, height: number) => {
    const centre = w.add(`IFCAXIS2PLACEMENT2D(${point(x, y)},$)`);
    const profile = w.add(`IFCCIRCLEPROFILEDEF(.AREA.,$,${centre},${n(columnRadius)})`);
    return w.add(`IFCEXTRUDEDAREASOLID(${profile},${world},${up},${n(wallHeight)})`);
  };
  const shape = (solid: string) =>
    w.add(`IFCPRODUCTDEFINITIONSHAPE($,$,(${w.add(`IFCSHAPEREPRESENTATION(${context},'Body','SweptSolid',(${solid}))`)}))`);

  const storeyIds: string[] = [];
  const storeysAt: string[] = [];
  for (let s = 1; s <= storeys; s++) {
    const placement = placeAt(buildingPlacement, 0, 0, (s - 1) * storeyHeight);
    storeyIds.push(w.add(`IFCBUILDINGSTOREY('${guid(`Storey${s}`)}',$,'${s}F',$,$,${placement},$,$,.ELEMENT.,${n((s - 1) * storeyHeight)})`));
    storeysAt.push(placement);
  }
  w.add(`IFCRELAGGREGATES('${guid("RelBuilding")}',$,$,$,${building},(${storeyIds.join(",")}))`);

  storeysAt.forEach((placement, index) => {
    const s = index + 1;
    const elements: string[] = [];
    const element = (type: string, id: string, name: string, solid: string, tail: string) =>
      elements.push(w.add(`${type}('${id}',$,'${name}',$,$,${placeAt(placement, 0, 0, 0)},${shape(solid)},$${tail})`));
    element("IFCSLAB", GUIDS.slab(s), `Slab ${s}F`, box(0, 0, width, depth, slab), ",.FLOOR.");
    const walls: [("S" | "E" | "N" | "W"), number, number, number, number][] = [
      ["S", 0, 0, width, wall],
      ["E", width - wall, wall, wall, depth - 2 * wall],
      ["N", 0, depth - wall, width, wall],
      ["W", 0, wall, wall, depth - 2 * wall],
    ];
    for (const [side, x, y, dx, dy] of walls) {
      const solid = w.add(`IFCEXTRUDEDAREASOLID(${w.add(`IFCRECTANGLEPROFILEDEF(.AREA.,$,${w.add(`IFCAXIS2PLACEMENT2D(${point(x + dx / 2, y + dy / 2)},$)`)},${n(dx)},${n(dy)})`)},${w.add(`IFCAXIS2PLACEMENT3D(${point(0, 0, slab)},$,$)`)},${up},${n(wallHeight)})`);
      element("IFCWALL", GUIDS.wall(s, side), `Wall ${s}F ${side}`, solid, ",.SOLIDWALL.");
    }
    if (s === 1) {
      element("IFCCOLUMN", GUIDS.column, "Column 1F", cylinder(width / 2, depth / 2, wallHeight), ",.COLUMN.");
      const columns = Math.max(0, extraColumns);
      const perRow = Math.ceil(Math.sqrt(columns));
      for (let c = 0; c < columns; c++) {
        const x = 0.5 + ((c % perRow) * (width - 1)) / Math.max(1, perRow - 1);
        const y = 0.5 + (Math.floor(c / perRow) * (depth - 1)) / Math.max(1, perRow - 1);
        element("IFCCOLUMN", guid(`C${c}`), `Column ${c}`, box(x - 0.05, y - 0.05, 0.1, 0.1, wallHeight), ",.COLUMN.");
      }
    }
    w.add(`IFCRELCONTAINEDINSPATIALSTRUCTURE('${guid(`RelStorey${s}`)}',$,$,$,(${elements.join(",")}),${storeyIds[index]})`);
  });
  return w.text();
}
