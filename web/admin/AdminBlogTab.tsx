// The blog tab: new requests for the content agents, suggested topics taken up or dropped in
// bulk, and the requests with their previews and the publication approval.
import { useState } from "react";
import { settings } from "../core/config";
import { safeHttpUrl } from "../core/links";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellBadge, ShellSegmented } from "../core/ui/shell/ShellControls";
import { ShellInput } from "../core/ui/shell/ShellForm";
import { Panel } from "../core/ui/shell/Panel";
import type { Translator } from "../text/translator";
import { createBlogRequest, setBlogRequestStatus, type BlogRequest, type BlogStatus, type BlogStyle } from "./pipeline-service";
import { SafeLink } from "./SafeLink";
import type { AdminAction } from "./use-admin-action";
import type { AdminList } from "./use-admin-list";

export interface AdminBlogTabProps {
  t: Translator;
  blog: AdminList<BlogRequest>;
  action: AdminAction;
  onFailed: (message?: string) => void;
  origins?: { preview: string; homepage: string };
}

/** Requests in review or awaiting publication are previewed on the preview origin. */
export function blogPreviewUrl(request: Pick<BlogRequest, "slug" | "status">, origins: { preview: string; homepage: string }): string | null {
  if (!request.slug) return null;
  const origin = request.status === "review" || request.status === "approved" ? origins.preview : origins.homepage;
  return `${origin}/blog/${encodeURIComponent(request.slug)}`;
}

const styleWord = (t: Translator, style: BlogStyle) => t(style === "illustration" ? "admin_blog_word_illustration" : "admin_blog_word_cinematic");

export function AdminBlogTab({ t, blog, action, onFailed, origins = { preview: settings.blogPreviewOrigin, homepage: settings.homepageOrigin } }: AdminBlogTabProps) {
  const [keyword, setKeyword] = useState("");
  const [angle, setAngle] = useState("");
  const [style, setStyle] = useState<BlogStyle>("cinematic");
  const [picked, setPicked] = useState<ReadonlySet<string>>(new Set());
  const suggested = blog.rows.filter((r) => r.status === "suggested");
  const others = blog.rows.filter((r) => r.status !== "suggested");
  const idle = action.busy === null;

  const create = async () => {
    const done = await action.run("blog:create", () => createBlogRequest(keyword.trim(), angle.trim() || null, style));
    if (!done) return;
    setKeyword("");
    setAngle("");
    await blog.reload();
  };
  const setStatus = async (id: string, status: BlogStatus) => {
    if (await action.run(`blog:${id}`, () => setBlogRequestStatus(id, status))) await blog.reload();
  };
  const writeSelected = async () => {
    const ids = suggested.filter((r) => picked.has(r.id)).map((r) => r.id);
    await action.run("blog:bulk", async () => {
      const results = await Promise.all(ids.map((id) => setBlogRequestStatus(id, "requested")));
      await blog.reload();
      setPicked(new Set());
      const failed = results.find((r) => !r.ok);
      if (failed) onFailed(failed.error);
      return { ok: true };
    });
  };
  const toggle = (id: string, on: boolean) =>
    setPicked((prev) => {
      const next = new Set(prev);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  return (
    <>
      <Panel title={t("admin_blog_new")}>
        <p className="ad-hint">{t("admin_blog_hint")}</p>
        <div className="ad-form">
          <ShellInput value={keyword} placeholder={t("admin_blog_keyword_ph")} aria-label={t("admin_blog_keyword_ph")} onChange={(e) => setKeyword(e.target.value)} />
          <ShellInput value={angle} placeholder={t("admin_blog_angle_ph")} aria-label={t("admin_blog_angle_ph")} onChange={(e) => setAngle(e.target.value)} />
          <ShellSegmented
            value={style}
            onChange={setStyle}
            options={[
              { value: "cinematic", label: t("admin_blog_style_cinematic") },
              { value: "illustration", label: t("admin_blog_style_illustration") },
            ]}
          />
          <div className="ad-actions">
            <ShellButton variant="primary" disabled={!idle || !keyword.trim()} busy={action.busy === "blog:create"} onClick={() => void create()}>
              {t("admin_blog_queue")}
            </ShellButton>
          </div>
        </div>
      </Panel>
      {suggested.length > 0 && (
        <Panel title={t("admin_blog_suggested")}>
          <div className="ad-bar">
            <label className="ad-switch">
              <input
                type="checkbox"
                checked={picked.size === suggested.length}
                onChange={(e) => setPicked(e.target.checked ? new Set(suggested.map((r) => r.id)) : new Set())}
              />
              {t("admin_blog_select_all")} ({suggested.length})
            </label>
            <ShellButton disabled={!idle || picked.size === 0} busy={action.busy === "blog:bulk"} onClick={() => void writeSelected()}>
              {t("admin_blog_write_sel")} ({picked.size})
            </ShellButton>
          </div>
          <ul className="ad-list">
            {suggested.map((r) => (
              <li key={r.id}>
                <input type="checkbox" aria-label={r.keyword} checked={picked.has(r.id)} onChange={(e) => toggle(r.id, e.target.checked)} />
                <div className="ad-grow">
                  <strong>{r.keyword}</strong> <ShellBadge>{styleWord(t, r.style)}</ShellBadge>
                  {r.angle && <div className="ad-muted">{r.angle}</div>}
                  {r.reason && <div className="ad-muted">{r.reason}</div>}
                  {r.source_url && <SafeLink href={r.source_url}>{t("admin_blog_source")}</SafeLink>}
                </div>
                <ShellButton size="sm" disabled={!idle} onClick={() => void setStatus(r.id, "requested")}>
                  {t("admin_blog_adopt")}
                </ShellButton>
                <ShellButton size="sm" disabled={!idle} onClick={() => void setStatus(r.id, "rejected")}>
                  {t("admin_blog_discard")}
                </ShellButton>
              </li>
            ))}
          </ul>
        </Panel>
      )}
      <Panel title={t("admin_tab_blog")}>
        {others.length === 0 ? (
          <p className="ad-muted">{t("admin_blog_none")}</p>
        ) : (
          <ul className="ad-list">
            {others.map((r) => {
              const preview = blogPreviewUrl(r, origins);
              return (
                <li key={r.id}>
                  {safeHttpUrl(r.image_url) && <img className="ad-thumb" src={safeHttpUrl(r.image_url)!} alt="" />}
                  <ShellBadge>{t(`admin_blog_st_${r.status}`)}</ShellBadge>
                  <div className="ad-grow">
                    <strong>{r.title || r.keyword}</strong> <span className="ad-muted">{styleWord(t, r.style)}</span>
                    {r.title && r.title !== r.keyword && (
                      <div className="ad-muted">
                        {t("admin_blog_kw")} {r.keyword}
                      </div>
                    )}
                    {r.angle && <div className="ad-muted">{r.angle}</div>}
                  </div>
                  {preview && <SafeLink href={preview}>{t("admin_blog_preview")}</SafeLink>}
                  {r.status === "review" && (
                    <>
                      <ShellButton size="sm" variant="primary" disabled={!idle} onClick={() => void setStatus(r.id, "approved")}>
                        {t("admin_blog_approve")}
                      </ShellButton>
                      <ShellButton size="sm" disabled={!idle} onClick={() => void setStatus(r.id, "rejected")}>
                        {t("admin_blog_reject")}
                      </ShellButton>
                    </>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </Panel>
    </>
  );
}
