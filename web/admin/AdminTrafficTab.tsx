// The traffic tab: the analytics report for a range, its change against the previous period,
// the daily sessions chart and the top pages, channels and devices.
import { useEffect, useState } from "react";
import { EmptyState, ShellSelect } from "../core/ui/shell/ShellForm";
import { Panel } from "../core/ui/shell/Panel";
import { Spinner } from "../core/ui/shell/Spinner";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import { formatNumber } from "./pipeline-rules";
import {
  CHART,
  TRAFFIC_RANGES,
  changePercent,
  changeText,
  chartBars,
  hasNoData,
  loadTraffic,
  shares,
  type TrafficRange,
  type TrafficReport,
  type TrafficSummary,
} from "./traffic";

const KPIS: readonly { key: keyof TrafficSummary; label: string }[] = [
  { key: "activeUsers", label: "traffic_kpi_visitors" },
  { key: "sessions", label: "traffic_kpi_sessions" },
  { key: "screenPageViews", label: "traffic_kpi_views" },
  { key: "newUsers", label: "traffic_kpi_newusers" },
];

export function AdminTrafficTab({ lang, t }: { lang: Lang; t: Translator }) {
  const [range, setRange] = useState<TrafficRange>("28d");
  const [report, setReport] = useState<TrafficReport | null>(null);
  useEffect(() => {
    let live = true;
    setReport(null);
    void loadTraffic(range).then((next) => live && setReport(next));
    return () => {
      live = false;
    };
  }, [range]);

  return (
    <Panel title={t("traffic_section")}>
      <p className="ad-hint">{t("traffic_sub")}</p>
      <ShellSelect value={range} label={t("traffic_section")} onChange={setRange} options={TRAFFIC_RANGES.map((r) => ({ value: r, label: t(`traffic_range_${r}`) }))} />
      {!report ? (
        <p className="ad-status">
          <Spinner /> {t("traffic_loading")}
        </p>
      ) : report.error ? (
        <p className="ad-alert" role="alert">
          {t("traffic_error_t")} ({report.error})
        </p>
      ) : !report.configured ? (
        <EmptyState icon="info" title={t("traffic_not_configured_t")} body={t("traffic_not_configured_b")} />
      ) : hasNoData(report) ? (
        <EmptyState icon="info" title={t("traffic_empty_t")} body={t("traffic_empty_b")} />
      ) : (
        <TrafficBody lang={lang} t={t} report={report} />
      )}
    </Panel>
  );
}

function TrafficBody({ lang, t, report }: { lang: Lang; t: Translator; report: TrafficReport }) {
  const bars = chartBars(report.trend);
  return (
    <>
      <div className="ad-kpis">
        {KPIS.map(({ key, label }) => {
          const change = changePercent(report.summary[key], report.prevSummary[key]);
          return (
            <div className="ad-kpi" key={key}>
              <div className="ad-muted">{t(label)}</div>
              <div className="ad-kpi__value tnum">{formatNumber(report.summary[key], lang)}</div>
              {change !== null && <div className={change < 0 ? "ad-down" : "ad-up"}>{changeText(change)}</div>}
            </div>
          );
        })}
      </div>
      <p className="ad-muted">{t("traffic_vs_prev")}</p>
      <h3>{t("traffic_trend")}</h3>
      <svg viewBox={`0 0 ${CHART.width} ${CHART.height}`} className="ad-chart" role="img" aria-label={t("traffic_trend")}>
        {bars.map((bar, i) => (
          <rect key={report.trend[i]!.date || i} x={bar.x} y={bar.y} width={bar.width} height={bar.height}>
            <title>{`${report.trend[i]!.date}: ${report.trend[i]!.sessions} ${t("traffic_trend_metric")}`}</title>
          </rect>
        ))}
      </svg>
      {report.trend.length > 0 && (
        <div className="ad-bar ad-muted">
          <span className="ad-grow">{report.trend[0]!.date}</span>
          <span>{report.trend[report.trend.length - 1]!.date}</span>
        </div>
      )}
      <div className="ad-columns">
        <ShareList lang={lang} t={t} title={t("traffic_top_pages")} rows={report.topPages.map((p) => ({ label: p.path || "/", value: p.views }))} />
        <ShareList lang={lang} t={t} title={t("traffic_channels")} rows={report.channels.map((c) => ({ label: c.channel || "—", value: c.sessions }))} />
        <ShareList lang={lang} t={t} title={t("traffic_devices")} rows={report.devices.map((d) => ({ label: d.device || "—", value: d.sessions }))} />
      </div>
    </>
  );
}

function ShareList({ lang, t, title, rows }: { lang: Lang; t: Translator; title: string; rows: { label: string; value: number }[] }) {
  const percent = shares(rows.map((r) => r.value));
  return (
    <section>
      <h4>{title}</h4>
      {rows.length === 0 ? (
        <p className="ad-muted">{t("traffic_empty_t")}</p>
      ) : (
        <ul className="ad-list">
          {rows.map((row, i) => (
            <li key={`${row.label}-${i}`}>
              <span className="ad-grow">{row.label}</span>
              <span className="ad-share" aria-hidden="true">
                <span style={{ width: `${percent[i]}%` }} />
              </span>
              <span className="tnum">
                {formatNumber(row.value, lang)} ({percent[i]}%)
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
