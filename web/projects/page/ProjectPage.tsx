// One project: its header, tab bar and the selected tab inside its own error boundary.
import { useEffect, useState } from "react";
import { KNOWN_FEATURES, projectHasFeature } from "../../core/features";
import { SurfaceErrorBoundary } from "../../core/feedback/SurfaceErrorBoundary";
import type { ProjectTab } from "../../core/router/paths";
import { RoleBadge } from "../../core/ui/shell/RoleBadge";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectTabContext } from "./tab-context";
import { visibleTab } from "./tab-registry";
import { TabBar } from "./TabBar";
import "../projects.css";

export interface ProjectPageProps extends Omit<ProjectTabContext, "features" | "setTab"> {
  tab: ProjectTab;
  setTab: (tab: ProjectTab) => void;
  onBack: () => void;
}

/** Features of the project, for its tabs and the tools inside them; each counts as off until answered. */
function useProjectFeatures(projectId: string): Record<string, boolean> {
  const [features, setFeatures] = useState<Record<string, boolean>>({});
  useEffect(() => {
    setFeatures({});
    let live = true;
    for (const feature of KNOWN_FEATURES) {
      void projectHasFeature(projectId, feature).then((on) => {
        if (live) setFeatures((f) => ({ ...f, [feature]: on }));
      });
    }
    return () => {
      live = false;
    };
  }, [projectId]);
  return features;
}

export function ProjectPage(props: ProjectPageProps) {
  const { project, t, lang, tab, onBack } = props;
  const features = useProjectFeatures(project.id);
  const ctx: ProjectTabContext = { ...props, features };
  const descriptor = visibleTab(tab, features);
  const facts = [project.site, project.client, project.code].filter(Boolean).join(" · ");
  return (
    <div className="pj-page">
      <div className="pj-head">
        <ShellButton variant="ghost" icon="chevLeft" onClick={onBack}>
          {t("pj_back")}
        </ShellButton>
        <span className="pj-swatch" style={{ background: project.color }} aria-hidden="true" />
        <div>
          <h1 className="pj-head__title">{project.name}</h1>
          {facts && <p className="pj-head__sub">{facts}</p>}
        </div>
        <div className="pj-head__actions">
          <span className="pj-head__sub">{t("role_you_are")}</span>
          <RoleBadge role={project.myRole} lang={lang} />
        </div>
      </div>
      <TabBar t={t} project={project} tab={tab} setTab={props.setTab} features={features} />
      <SurfaceErrorBoundary surface={`project:${tab}`} t={t} resetKey={tab}>
        {descriptor?.render(ctx) ?? null}
      </SurfaceErrorBoundary>
    </div>
  );
}
