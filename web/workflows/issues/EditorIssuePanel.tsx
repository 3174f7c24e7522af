// The drawing editor's issue panel: the open sheet's (or project's) issues, pin placement
// with the create form, and one issue's detail. The editor owns the list and the pins.
import { useCallback, useEffect, useState } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellSegmented } from "../../core/ui/shell/ShellControls";
import { downloadIssueListPdf } from "../../reports/issueReports";
import type { IssueListSheet } from "../../reports/pdf/issueList";
import { useDictionary, useLang } from "../../text/lang";
import { errorText } from "../status";
import { IssueNumberBadge, IssueStatusChip, PriorityChip } from "./chips";
import { IssueCreateForm, type PendingPin } from "./IssueCreateForm";
import { IssueDetail } from "./IssueDetail";
import { personName, type IssueMember, type PeopleBook } from "./people";
import { downloadIssueRegister, issueRegisterLabels } from "./register";
import { issueRights } from "./rights";
import { StampManager } from "./StampManager";
import type { Issue, IssueStamp } from "./types";
import "./issues.css";

type Scope = "thisSheet" | "all";

export interface EditorIssuePanelProps {
  projectId: string;
  sheetId: string | null;
  chainId: string | null;
  sheetNumber: string | null;
  members: readonly IssueMember[];
  role: string;
  meId: string;
  issues: readonly Issue[];
  stamps: readonly IssueStamp[];
  onStampsChanged: () => void | Promise<void>;
  onRefresh: () => void | Promise<void>;
  onCenterOnPin: (pin: { x: number; y: number }) => void;
  onTogglePinPlacement: () => void;
  onClearPendingPin: () => void;
  onFocusConsumed?: () => void;
  onClose?: () => void;
  pinPlacement: boolean;
  /** False on a version opened read-only: no new pin lands on a superseded version. */
  canPin: boolean;
  pendingPin: PendingPin | null;
  focusIssueId?: string | null;
  /** The open sheet's PDF, drawn with its pins after the list. */
  onResolveSheetBytes?: (sheetId: string) => Promise<Uint8Array | undefined | null>;
}

export function EditorIssuePanel(props: EditorIssuePanelProps) {
  const { issues, sheetId, chainId, pendingPin, focusIssueId, onFocusConsumed, onCenterOnPin } = props;
  const dictionary = useDictionary();
  const text = dictionary.issues;
  const { lang } = useLang();
  const [building, setBuilding] = useState(false);
  const [scope, setScope] = useState<Scope>(sheetId ? "thisSheet" : "all");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [error, setError] = useState("");
  const [managingStamps, setManagingStamps] = useState(false);
  const rights = issueRights(props.role, props.meId, null);
  const people: PeopleBook = { members: props.members, meId: props.meId, meLabel: text.me, externalLabel: text.external };

  useEffect(() => setScope(sheetId ? "thisSheet" : "all"), [sheetId]);
  useEffect(() => {
    if (pendingPin) setSelectedId(null);
  }, [pendingPin]);

  const select = useCallback(
    (issue: Issue) => {
      setSelectedId(issue.id);
      setError("");
      onCenterOnPin({ x: issue.pin_x, y: issue.pin_y });
    },
    [onCenterOnPin],
  );
  useEffect(() => {
    if (!focusIssueId) return;
    const issue = issues.find((candidate) => candidate.id === focusIssueId);
    if (!issue) return;
    select(issue);
    onFocusConsumed?.();
  }, [focusIssueId, issues, select, onFocusConsumed]);

  const shown = scope === "thisSheet" ? issues.filter((i) => i.chain_id === chainId || i.sheet_id === sheetId) : issues;
  const selected = selectedId ? issues.find((issue) => issue.id === selectedId) ?? null : null;
  const sheetLabel = (issue: Issue) => (issue.chain_id === chainId && props.sheetNumber ? props.sheetNumber : issue.chain_id.slice(0, 8));
  const exportCsv = () =>
    downloadIssueRegister(shown, issueRegisterLabels(lang, sheetLabel, (id) => personName(id, people)));
  // The open sheet's pages follow the list; a sheet that cannot be read leaves the list alone.
  const openSheet = async (): Promise<IssueListSheet[]> => {
    if (!sheetId || !chainId || !props.onResolveSheetBytes) return [];
    const pdfBytes = await props.onResolveSheetBytes(sheetId).catch(() => null);
    return pdfBytes ? [{ chainId, label: props.sheetNumber ?? chainId.slice(0, 8), pdfBytes }] : [];
  };
  const exportPdf = async () => {
    setBuilding(true);
    setError("");
    try {
      await downloadIssueListPdf(shown, dictionary, { sheetLabel, personName: (id) => personName(id, people) }, await openSheet());
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBuilding(false);
    }
  };

  const emptyText = scope === "all" ? (issues.length === 0 ? text.list.emptyAll : text.list.emptyFiltered) : text.list.empty;
  const addPin = rights.editor && props.canPin && sheetId && (
    <ShellButton size="sm" variant={props.pinPlacement ? "primary" : "secondary"} icon="pin" aria-pressed={props.pinPlacement} onClick={props.onTogglePinPlacement}>
      {props.pinPlacement ? text.addPinActive : text.addPin}
    </ShellButton>
  );

  return (
    <aside className="iss-panel" aria-label={text.panelTitle}>
      <div className="iss-row">
        <strong>{text.panelTitle}</strong>
        <span className="dv-grow" />
        {props.onClose && (
          <ShellButton size="sm" variant="ghost" icon="close" aria-label={text.close} onClick={props.onClose} />
        )}
      </div>
      {error && (
        <p className="iss-error" role="alert">
          {error}
        </p>
      )}
      {pendingPin ? (
        <IssueCreateForm
          sheetId={sheetId}
          pin={pendingPin}
          members={props.members}
          onError={setError}
          onCancel={props.onClearPendingPin}
          onCreated={async () => {
            setError("");
            props.onClearPendingPin();
            if (props.pinPlacement) props.onTogglePinPlacement();
            await props.onRefresh();
          }}
        />
      ) : selected ? (
        <IssueDetail
          key={selected.id}
          issue={selected}
          role={props.role}
          meId={props.meId}
          members={props.members}
          stamps={props.stamps}
          people={people}
          onChanged={props.onRefresh}
          onBack={() => setSelectedId(null)}
          onError={setError}
          onManageStamps={() => setManagingStamps(true)}
        />
      ) : (
        <>
          <div className="iss-row">
            {sheetId && (
              <ShellSegmented<Scope>
                value={scope}
                onChange={setScope}
                options={[
                  { value: "thisSheet", label: text.scope.thisSheet },
                  { value: "all", label: text.scope.all },
                ]}
              />
            )}
            <span className="iss-muted">{text.list.count(shown.length)}</span>
            <span className="dv-grow" />
            <ShellButton size="sm" icon="save" disabled={shown.length === 0} title={shown.length === 0 ? text.exportEmptyHint : undefined} onClick={exportCsv}>
              {text.exportCsv}
            </ShellButton>
            <ShellButton size="sm" icon="save" disabled={shown.length === 0 || building} onClick={() => void exportPdf()}>
              {text.exportPdf}
            </ShellButton>
            {addPin}
          </div>
          {shown.length === 0 ? (
            <p className="iss-muted">{emptyText}</p>
          ) : (
            <ul className="iss-panel__list" role="listbox" aria-label={text.panelTitle}>
              {shown.map((issue) => (
                <li
                  key={issue.id}
                  className="iss-panel__row"
                  role="option"
                  aria-selected={false}
                  tabIndex={0}
                  onClick={() => select(issue)}
                  onKeyDown={(event) => {
                    if (event.key === "Enter" || event.key === " ") {
                      event.preventDefault();
                      select(issue);
                    }
                  }}
                >
                  <IssueNumberBadge number={issue.number} status={issue.status} />
                  <span>{issue.title}</span>
                  <IssueStatusChip status={issue.status} round={issue.recheck_round} />
                  <PriorityChip priority={issue.priority} />
                  <span className="iss-muted">{issue.assignee ? personName(issue.assignee, people) : text.unassigned}</span>
                  {issue.due_date && <span className="iss-muted">{issue.due_date}</span>}
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {managingStamps && (
        <StampManager
          projectId={props.projectId}
          stamps={props.stamps}
          mayManage={rights.editor}
          onChanged={props.onStampsChanged}
          onClose={() => setManagingStamps(false)}
        />
      )}
    </aside>
  );
}
