// The title block form with its validation and a two-column preview of the rows.
import { useDictionary } from "../../text/lang";
import styles from "./library.module.css";
import { DISCIPLINES, SHEET_SIZES, titleBlockRows, validateTitleBlock, type Discipline, type SheetSize, type TitleBlock } from "./titleBlock";

export interface TitleBlockPanelProps {
  meta: TitleBlock;
  onChange(meta: TitleBlock): void;
}

type TextField = "projectName" | "drawingTitle" | "drawingNumber" | "scale" | "revision" | "drawnBy" | "checkedBy" | "approvedBy";

export function TitleBlockPanel({ meta, onChange }: TitleBlockPanelProps) {
  const t = useDictionary().titleBlock;
  const set = <K extends keyof TitleBlock>(field: K, value: TitleBlock[K]) => onChange({ ...meta, [field]: value });
  const text = (field: TextField) => (
    <label className={styles.field}>
      {t.fields[field]}
      <input value={meta[field] ?? ""} placeholder={t.placeholders[field]} onChange={(e) => set(field, e.target.value)} />
    </label>
  );
  const { valid, errors } = validateTitleBlock(meta);
  return (
    <div className={styles.body}>
      <section className={styles.form} aria-label={t.sectionForm}>
        <strong>{t.sectionForm}</strong>
        {text("projectName")}
        {text("drawingTitle")}
        {text("drawingNumber")}
        <label className={styles.field}>
          {t.fields.discipline}
          <select value={meta.discipline} onChange={(e) => set("discipline", e.target.value as Discipline)}>
            {DISCIPLINES.map((d) => (
              <option key={d.id} value={d.id}>
                {d.label}
              </option>
            ))}
          </select>
        </label>
        <label className={styles.field}>
          {t.fields.sheetSize}
          <select value={meta.sheetSize} onChange={(e) => set("sheetSize", e.target.value as SheetSize)}>
            {SHEET_SIZES.map((size) => (
              <option key={size} value={size}>
                {size}
              </option>
            ))}
          </select>
        </label>
        {text("scale")}
        {text("revision")}
        <label className={styles.field}>
          {t.fields.date}
          <input type="date" value={meta.date} onChange={(e) => set("date", e.target.value)} />
        </label>
        {text("drawnBy")}
        {text("checkedBy")}
        {text("approvedBy")}
      </section>
      {valid ? (
        <p className={styles.ok} role="status">
          {t.valid}
        </p>
      ) : (
        <ul className={styles.errors} role="alert">
          {errors.map((error) => (
            <li key={error}>{error}</li>
          ))}
        </ul>
      )}
      <section aria-label={t.sectionPreview}>
        <strong>{t.sectionPreview}</strong>
        <dl className={styles.preview2col}>
          {titleBlockRows(meta).map((row) => (
            <div key={row.label} style={{ display: "contents" }}>
              <dt>{row.label}</dt>
              <dd>{row.value || " "}</dd>
            </div>
          ))}
        </dl>
      </section>
    </div>
  );
}
