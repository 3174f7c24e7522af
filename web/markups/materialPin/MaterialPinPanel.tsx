// One material pin: what it carries, an assignment from the price search or typed in, its
// deletion, and a quote request for it inside a project.
import { useEffect, useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { Badge } from "../../core/ui/scoped/Badge";
import { TextField } from "../../core/ui/scoped/TextField";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Dictionary } from "../../text/dictionary";
import type { Markup } from "../markup";
import { catalogMaterial, formatWon, manualMaterial, normalizeMaterialPayload, type Material } from "./material";
import { MaterialRfqSection } from "./MaterialRfqSection";
import styles from "./materialPin.module.css";
import { MATERIAL_PIN_SERVICES, type MaterialOfferHit, type MaterialPinServices } from "./services";

export interface MaterialPinPanelProps {
  annotation: Markup;
  dictionary: Dictionary;
  onAssign(id: string, material: Material): void;
  onDelete(id: string): void;
  notify(text: string): void;
  projectId?: string;
  onOpenRfqTab?: () => void;
}

type Fields = { materialName: string; spec: string; unit: string; unitPrice: string; supplierName: string };

const fieldsOf = (material: Material | null): Fields => ({
  materialName: material?.materialName ?? "",
  spec: material?.spec ?? "",
  unit: material?.unit ?? "",
  unitPrice: material?.unitPrice !== undefined ? String(material.unitPrice) : "",
  supplierName: material?.supplierName ?? "",
});

export function MaterialPinPanel({ annotation, dictionary, onAssign, onDelete, notify, projectId, onOpenRfqTab }: MaterialPinPanelProps) {
  const text = dictionary.materialPin;
  const confirm = useConfirm();
  const services = MATERIAL_PIN_SERVICES.current;
  const material = normalizeMaterialPayload(annotation.payload);
  const [editing, setEditing] = useState(false);
  useEffect(() => setEditing(false), [annotation.id]);
  const assign = (next: Material) => {
    onAssign(annotation.id, next);
    setEditing(false);
  };
  const remove = async () => {
    const yes = await confirm({ title: dictionary.confirm.deleteTitle, message: text.deleteConfirm, danger: true, confirmLabel: dictionary.confirm.deleteYes, cancelLabel: dictionary.confirm.cancel });
    if (yes) onDelete(annotation.id);
  };
  return (
    <div className={styles.panel}>
      {material && !editing ? (
        <MaterialDetail material={material} text={text} onEdit={() => setEditing(true)} onDelete={() => void remove()} />
      ) : (
        <>
          <h3 className={styles.heading}>{text.assignHeading}</h3>
          <p className={styles.hint}>{text.assignHint}</p>
          {services && <CatalogSearch key={annotation.id} services={services} text={text} onPick={assign} />}
          <MaterialForm key={annotation.id} initial={fieldsOf(material)} text={text} cancelLabel={dictionary.confirm.cancel} onCancel={material ? () => setEditing(false) : undefined} onSave={assign} />
        </>
      )}
      {services &&
        (projectId ? (
          <MaterialRfqSection key={annotation.id} services={services} material={material} text={text} projectId={projectId} notify={notify} onOpenRfqTab={onOpenRfqTab} />
        ) : (
          <p className={styles.hint}>{text.noProjectHint}</p>
        ))}
    </div>
  );
}

type Texts = Dictionary["materialPin"];

const priceText = (price: number | undefined, text: Texts): string => (price !== undefined ? formatWon(price, text.won) : text.noValue);

function MaterialDetail({ material, text, onEdit, onDelete }: { material: Material; text: Texts; onEdit(): void; onDelete(): void }) {
  const rows: [string, string | undefined][] = [
    [text.fMaterialName, material.materialName],
    [text.fSpec, material.spec],
    [text.fUnit, material.unit],
    [text.fUnitPrice, material.unitPrice !== undefined ? priceText(material.unitPrice, text) : undefined],
    [text.fSupplier, material.supplierName],
  ];
  return (
    <>
      <h3 className={styles.heading}>
        {text.detailHeading}
        {material.source && <Badge variant={material.source === "catalog" ? "info" : "default"}>{material.source === "catalog" ? text.sourceCatalog : text.sourceManual}</Badge>}
      </h3>
      <dl className={styles.details}>
        {rows.map(([label, value]) => (
          <div key={label} style={{ display: "contents" }}>
            <dt>{label}</dt>
            <dd>{value ?? text.noValue}</dd>
          </div>
        ))}
      </dl>
      <div className={styles.actions}>
        <ShellButton size="sm" variant="secondary" onClick={onEdit}>
          {text.edit}
        </ShellButton>
        <ShellButton size="sm" variant="danger" onClick={onDelete}>
          {text.delete}
        </ShellButton>
      </div>
    </>
  );
}

function CatalogSearch({ services, text, onPick }: { services: MaterialPinServices; text: Texts; onPick(material: Material): void }) {
  const [query, setQuery] = useState("");
  const [busy, setBusy] = useState(false);
  const [hits, setHits] = useState<MaterialOfferHit[] | null>(null);
  const search = async () => {
    const trimmed = query.trim();
    if (!trimmed) return setHits(null);
    setBusy(true);
    try {
      setHits((await services.searchOffers(trimmed)).filter((hit) => hit.name.trim()));
    } catch {
      setHits([]);
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className={styles.form}>
      <div className={styles.searchRow}>
        <input
          type="search"
          className={styles.search}
          aria-label={text.searchLabel}
          placeholder={text.searchPh}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void search();
            }
          }}
        />
        <ShellButton size="sm" busy={busy} onClick={() => void search()}>
          {busy ? text.searching : text.search}
        </ShellButton>
      </div>
      {hits === null ? (
        <p className={styles.hint}>{text.searchPrompt}</p>
      ) : hits.length === 0 ? (
        <p className={styles.hint}>{text.noResults}</p>
      ) : (
        <ul className={styles.hits}>
          {hits.map((hit, index) => (
            <li key={`${hit.prdctIdntNo ?? hit.name}-${index}`}>
              <button
                type="button"
                className={styles.hit}
                onClick={() => {
                  const material = catalogMaterial(hit);
                  if (material) onPick(material);
                }}
              >
                <strong>{hit.name}</strong>
                <span className={styles.hint}>
                  {priceText(hit.price, text)}
                  {hit.unit && ` / ${hit.unit}`}
                  {hit.supplierName && ` · ${hit.supplierName}`}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function MaterialForm({ initial, text, cancelLabel, onSave, onCancel }: { initial: Fields; text: Texts; cancelLabel: string; onSave(material: Material): void; onCancel?: () => void }) {
  const [fields, setFields] = useState(initial);
  const [nameMissing, setNameMissing] = useState(false);
  const field = (key: keyof Fields, label: string, inputMode?: "decimal") => (
    <TextField
      label={label}
      value={fields[key]}
      inputMode={inputMode}
      errorText={key === "materialName" && nameMissing ? text.nameRequired : undefined}
      aria-invalid={(key === "materialName" && nameMissing) || undefined}
      onChange={(event) => {
        const value = event.target.value;
        setFields((current) => ({ ...current, [key]: value }));
        if (key === "materialName") setNameMissing(false);
      }}
    />
  );
  const save = () => {
    const material = manualMaterial(fields);
    if (!material) return setNameMissing(true);
    onSave(material);
  };
  return (
    <form
      className={styles.form}
      onSubmit={(event) => {
        event.preventDefault();
        save();
      }}
    >
      <h4 className={styles.heading}>{text.manualHeading}</h4>
      <div className={styles.form}>
        {field("materialName", text.fMaterialName)}
        {field("spec", text.fSpec)}
        {field("unit", text.fUnit)}
        {field("unitPrice", text.fUnitPrice, "decimal")}
        {field("supplierName", text.fSupplier)}
      </div>
      <div className={styles.actions}>
        {onCancel && (
          <ShellButton size="sm" variant="ghost" onClick={onCancel}>
            {cancelLabel}
          </ShellButton>
        )}
        <ShellButton size="sm" type="submit">
          {text.save}
        </ShellButton>
      </div>
    </form>
  );
}
