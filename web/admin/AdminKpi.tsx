// One figure card of the console's boards.
export function AdminKpi({ label, value, note }: { label: string; value: number | string; note?: string }) {
  return (
    <div className="ad-kpi">
      <div className="ad-muted">{label}</div>
      <div className="ad-kpi__value tnum">{value}</div>
      {note && <div className="ad-muted">{note}</div>}
    </div>
  );
}
