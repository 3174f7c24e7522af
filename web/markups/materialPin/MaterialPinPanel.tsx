// One material pin: what it carries, a manual assignment, and its deletion.
import { useEffect, useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { Badge } from "../../core/ui/scoped/Badge";
import { TextField } from "../../core/ui/scoped/TextField";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Dictionary } from "../../text/dictionary";
import type { Markup } from "../markup";
import { formatWon, manualMaterial, normalizeMaterialPayload, type Material } from "./material";
import styles from "./materialPin.module.css";

export interface MaterialPinPanelProps {
  annotation: Markup;
  dictionary: Dictionary;
  onAssign(id: string, material: Material): void;
  onDelete(id: string): void;
}

type Fields = { materialName: string; spec: string; unit: string; unitPrice: string; supplierName: string };

const fieldsOf = (material: Material | null): Fields => ({
  materialName: material?.materialName ?? "",
  spec: material?.spec ?? "",
  unit: material?.unit ?? "",
  unitPrice: material?.unitPrice !== undefined ? String(material.unitPrice) : "",
  supplierName: material?.supplierName ?? "",
});

export function MaterialPinPanel({ annotation, dictionary, onAssign, onDelete }: MaterialPinPanelProps) {
  const text = dictionary.materialPin;
  const confirm = useConfirm();
  const material = normalizeMaterialPayload(annotation.payload);
  const [editing, setEditing] = useState(false);
  useEffect(() => setEditing(false), [annotation.id]);
  if (material && !editing) {
    const remove = async () => {
      const yes = await confirm({ title: dictionary.confirm.deleteTitle, message: text.deleteConfirm, danger: true, confirmLabel: dictionary.confirm.deleteYes, cancelLabel: dictionary.confirm.cancel });
      if (yes) onDelete(annotation.id);
    };
    return <MaterialDetail material={material} text={text} onEdit={() => setEditing(true)} onDelete={() => void remove()} />;
  }
  return (
    <MaterialForm
      key={annotation.id}
      initial={fieldsOf(material)}
      text={text}
      onCancel={material ? () => setEditing(false) : undefined}
      onSave={(next) => {
        onAssign(annotation.id, next);
        setEditing(false);
      }}
    />
  );
}

type Texts = Dictionary["materialPin"];

function MaterialDetail({ material, text, onEdit, onDelete }: { material: Material; text: Texts; onEdit(): void; onDelete(): void }) {
  const rows: [string, string | undefined][] = [
    [text.fMaterialName, material.materialName],
    [text.fSpec, material.spec],
    [text.fUnit, material.unit],
    [text.fUnitPrice, material.unitPrice !== undefined ? formatWon(material.unitPrice, text.won) : undefined],
    [text.fSupplier, material.supplierName],
  ];
  return (
    <div className={styles.panel}>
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
    </div>
  );
}

function MaterialForm({ initial, text, onSave, onCancel }: { initial: Fields; text: Texts; onSave(material: Material): void; onCancel?: () => void }) {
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
      className={styles.panel}
      onSubmit={(event) => {
        event.preventDefault();
        save();
      }}
    >
      <h3 className={styles.heading}>{text.assignHeading}</h3>
      <p className={styles.hint}>{text.assignHint}</p>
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
            {text.cancel}
          </ShellButton>
        )}
        <ShellButton size="sm" type="submit">
          {text.save}
        </ShellButton>
      </div>
    </form>
  );
}
