import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { offlineAppKept } from "../../core/offline/offline-worker";
import { useDictionary } from "../../text/lang";
import { flushLock } from "../flushLock";
import { confirmPinDiscard } from "./confirmPinDiscard";
import { getOfflinePinStore, type OfflinePin, type OfflinePinStore, type OfflineUsage, type PinSources, type PinnableProject, type PinnableSheet } from "./pinStore";

export interface OfflinePinsValue {
  online: boolean;
  ready: boolean;
  pinnedIds: ReadonlySet<string>;
  pinStatus: ReadonlyMap<string, OfflinePin["status"]>;
  busy: ReadonlySet<string>;
  pins: readonly OfflinePin[];
  usage: OfflineUsage | null;
  togglePin(sheet: PinnableSheet, project: PinnableProject): Promise<void>;
  unpin(sheetId: string): Promise<void>;
  refresh(): Promise<void>;
}

const OfflinePinsContext = createContext<OfflinePinsValue | null>(null);

export interface OfflinePinsProviderProps {
  online: boolean;
  /** How a pin gets the sheet's file and markups: the router's download and list. */
  sources?: PinSources<PinnableSheet>;
  /** The signed-in user's projects; pins of other projects stay on the device but are not shown. */
  visibleProjectIds?: ReadonlySet<string> | null;
  /** The store to use; the page's own by default. */
  openStore?: () => Promise<OfflinePinStore | null>;
  /** Resolves once the application's own files are kept; a pin is complete only after it. */
  appKept?: () => Promise<void>;
  children?: ReactNode;
}

export function OfflinePinsProvider({ online, sources, visibleProjectIds, openStore = getOfflinePinStore, appKept = offlineAppKept, children }: OfflinePinsProviderProps) {
  const confirm = useConfirm();
  const texts = useDictionary().mobile.offline;
  const [store, setStore] = useState<OfflinePinStore | null>(null);
  const [allPins, setAllPins] = useState<readonly OfflinePin[]>([]);
  const [usage, setUsage] = useState<OfflineUsage | null>(null);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const busyNow = useRef(new Set<string>());
  // A kept sheet opens offline only in an application that is kept too.
  const [appFilesKept, setAppFilesKept] = useState(false);
  useEffect(() => {
    let live = true;
    void appKept().then(() => live && setAppFilesKept(true));
    return () => {
      live = false;
    };
  }, [appKept]);

  const reload = useCallback(async (from: OfflinePinStore) => {
    const [pins, use] = await Promise.all([from.listPins(), from.usage()]);
    setAllPins(pins);
    setUsage(use);
  }, []);

  useEffect(() => {
    let live = true;
    void openStore().then(async (opened) => {
      if (!live || !opened) return;
      await reload(opened);
      if (live) setStore(opened);
    });
    return () => {
      live = false;
    };
  }, [openStore, reload]);

  const withBusy = useCallback(async (sheetId: string, work: (from: OfflinePinStore) => Promise<void>) => {
    if (!store || busyNow.current.has(sheetId)) return;
    busyNow.current.add(sheetId);
    setBusy(new Set(busyNow.current));
    try {
      await work(store);
      await reload(store);
    } finally {
      busyNow.current.delete(sheetId);
      setBusy(new Set(busyNow.current));
    }
  }, [store, reload]);

  // Under the sheet's lock: a save still running finishes first and none starts while the
  // user decides, so the counts asked about are exactly what goes.
  const unpinConfirmed = useCallback(
    (from: OfflinePinStore, sheetId: string) =>
      flushLock(sheetId, async () => {
        if (await confirmPinDiscard(from, sheetId, confirm, texts)) await from.unpinSheet(sheetId);
      }),
    [confirm, texts],
  );

  const value = useMemo<OfflinePinsValue>(() => {
    const pins = visibleProjectIds ? allPins.filter((pin) => visibleProjectIds.has(pin.projectId)) : allPins;
    return {
      online,
      ready: store !== null,
      pins,
      pinnedIds: new Set(pins.map((pin) => pin.sheetId)),
      pinStatus: new Map(pins.map((pin) => [pin.sheetId, pin.status === "complete" && !appFilesKept ? "pending" : pin.status])),
      busy,
      usage,
      togglePin: (sheet, project) =>
        withBusy(sheet.id, async (from) => {
          if (await from.isPinned(sheet.id)) await unpinConfirmed(from, sheet.id);
          else if (sources) await from.pinSheet(sheet, project, sources);
        }),
      unpin: (sheetId) => withBusy(sheetId, (from) => unpinConfirmed(from, sheetId)),
      refresh: async () => {
        if (store) await reload(store);
      },
    };
  }, [online, store, allPins, visibleProjectIds, busy, usage, withBusy, unpinConfirmed, sources, reload, appFilesKept]);

  return <OfflinePinsContext.Provider value={value}>{children}</OfflinePinsContext.Provider>;
}

/** The pins of the page; null outside the provider. */
export function useOfflinePins(): OfflinePinsValue | null {
  return useContext(OfflinePinsContext);
}
