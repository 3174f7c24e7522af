// The catalogue page at "/catalog": materials, suppliers and the supplier finder of one of
// the user's organisations or of the user's own rows.
import { useEffect, useMemo, useState } from "react";
import { listMyOrgs } from "../../core/identity/orgs";
import type { MyOrg } from "../../core/identity/orgs-service";
import type { SignedInPageProps } from "../../core/router/route-pages";
import { CountTabs } from "../../core/ui/shell/CountTabs";
import { ShellSelect } from "../../core/ui/shell/ShellForm";
import { translatorFor } from "../../text/translator";
import "./catalog.css";
import { MaterialsTab } from "./MaterialsTab";
import { SupplierFinderTab } from "./SupplierFinderTab";
import { SuppliersTab } from "./SuppliersTab";

type CatalogTab = "materials" | "suppliers" | "nara";
// The user's own rows, kept from before joining an organisation.
const PERSONAL = "";

export function MaterialsCatalogPage({ lang, projects = [], onOpenProject }: SignedInPageProps) {
  const t = useMemo(() => translatorFor(lang), [lang]);
  const [tab, setTab] = useState<CatalogTab>("materials");
  const [orgs, setOrgs] = useState<MyOrg[] | null>(null);
  const [orgId, setOrgId] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    listMyOrgs().then(
      (mine) => {
        if (!live) return;
        const full = mine.filter((o) => o.role !== "guest");
        setOrgs(full);
        setOrgId(full[0]?.org_id ?? null);
      },
      () => live && setOrgs([]),
    );
    return () => {
      live = false;
    };
  }, []);
  const owner = useMemo(() => ({ orgId }), [orgId]);

  return (
    <main className="cat-page">
      <header className="cat-head">
        <div>
          <h1>{t("cat_title")}</h1>
          <p className="cat-sub">{t("cat_sub")}</p>
        </div>
        {orgs && orgs.length > 0 && (
          <ShellSelect
            label={t("org_title")}
            value={orgId ?? PERSONAL}
            onChange={(id) => setOrgId(id === PERSONAL ? null : id)}
            options={[...orgs.map((o) => ({ value: o.org_id, label: o.name })), { value: PERSONAL, label: t("cat_owner_personal") }]}
          />
        )}
      </header>
      <CountTabs<CatalogTab>
        tabs={[
          { value: "materials", label: t("cat_tab_materials") },
          { value: "suppliers", label: t("cat_tab_suppliers") },
          { value: "nara", label: t("cat_tab_nara") },
        ]}
        value={tab}
        onChange={setTab}
      />
      {orgs === null ? null : tab === "materials" ? (
        <MaterialsTab t={t} owner={owner} />
      ) : tab === "suppliers" ? (
        <SuppliersTab t={t} owner={owner} />
      ) : (
        <SupplierFinderTab t={t} projects={projects} onOpenRfq={(id) => onOpenProject(id, "rfq")} />
      )}
    </main>
  );
}
