// A quote request for a pin's material: the supplier's contact from the directory, and a
// draft request created in the project.
import { useEffect, useState } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Dictionary } from "../../text/dictionary";
import { buildMaterialRfqDraft, mailtoHref, pickSupplier, telHref, type Material, type SupplierContact } from "./material";
import styles from "./materialPin.module.css";
import type { MaterialPinServices } from "./services";

type Texts = Dictionary["materialPin"];
type Lookup = { kind: "none" } | { kind: "matching" } | { kind: "done"; supplier: SupplierContact | null };

export interface MaterialRfqSectionProps {
  services: MaterialPinServices;
  material: Material | null;
  text: Texts;
  projectId: string;
  notify(text: string): void;
  onOpenRfqTab?: () => void;
}

export function MaterialRfqSection({ services, material, text, projectId, notify, onOpenRfqTab }: MaterialRfqSectionProps) {
  const supplierName = material?.supplierName ?? "";
  const [lookup, setLookup] = useState<Lookup>({ kind: "none" });
  const [creating, setCreating] = useState(false);

  useEffect(() => {
    if (!supplierName) return setLookup({ kind: "none" });
    let live = true;
    setLookup({ kind: "matching" });
    services.findSuppliers(supplierName).then(
      (found) => live && setLookup({ kind: "done", supplier: pickSupplier(supplierName, found) }),
      () => live && setLookup({ kind: "done", supplier: null }),
    );
    return () => {
      live = false;
    };
  }, [services, supplierName]);

  const found = lookup.kind === "done" ? lookup.supplier : null;
  const create = async () => {
    setCreating(true);
    try {
      await services.createRfq(projectId, buildMaterialRfqDraft(material, found));
      if (onOpenRfqTab) {
        notify(text.rfqCreated);
        onOpenRfqTab();
      } else notify(text.rfqCreatedGoTab);
    } catch {
      notify(text.rfqError);
    } finally {
      setCreating(false);
    }
  };

  const tel = telHref(found?.phone);
  const mail = mailtoHref(found?.email);
  return (
    <section className={styles.form}>
      <h3 className={styles.heading}>{text.rfqHeading}</h3>
      <div className={styles.card}>
        <h4 className={styles.heading}>{text.supplierContact}</h4>
        {lookup.kind === "none" && <p className={styles.hint}>{text.noSupplierName}</p>}
        {lookup.kind === "matching" && <p className={styles.hint}>{text.matchingSupplier}</p>}
        {lookup.kind === "done" && !found && (
          <p>
            {supplierName} <span className={styles.hint}>· {text.noSupplierMatch}</span>
          </p>
        )}
        {found && (
          <>
            <strong>{found.name}</strong>
            {found.contactPerson && (
              <span>
                {text.contactPerson} {found.contactPerson}
              </span>
            )}
            {(tel || mail) && (
              <span className={styles.links}>
                {tel && <a href={tel}>{text.callPhone}</a>}
                {mail && <a href={mail}>{text.sendEmail}</a>}
              </span>
            )}
          </>
        )}
      </div>
      <div className={styles.actions}>
        <ShellButton size="sm" variant="primary" busy={creating} disabled={lookup.kind === "matching"} onClick={() => void create()}>
          {creating ? text.creatingRfq : text.createRfq}
        </ShellButton>
      </div>
    </section>
  );
}
