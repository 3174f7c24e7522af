// IndexedDB plumbing of the offline store: one transaction per operation, settled when
// the transaction completes.

export const KV_STORE = "kv";
export const BLOB_STORE = "blobs";

export function openDatabase(idb: IDBFactory, name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = idb.open(name, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const store of [KV_STORE, BLOB_STORE]) {
        if (!db.objectStoreNames.contains(store)) db.createObjectStore(store);
      }
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(request.error ?? new Error(`IndexedDB를 열 수 없습니다 (${name})`));
    request.onblocked = () => reject(new Error(`IndexedDB 열기가 다른 연결에 의해 차단되었습니다 (${name})`));
  });
}

function transaction(db: IDBDatabase, store: string, mode: IDBTransactionMode): IDBTransaction {
  if (mode === "readonly") return db.transaction(store, mode);
  try {
    return db.transaction(store, mode, { durability: "strict" });
  } catch {
    return db.transaction(store, mode);
  }
}

export function runRequest<T>(
  db: IDBDatabase,
  store: string,
  mode: IDBTransactionMode,
  operation: (objects: IDBObjectStore) => IDBRequest<T>,
): Promise<T> {
  return new Promise((resolve, reject) => {
    const tx = transaction(db, store, mode);
    const request = operation(tx.objectStore(store));
    tx.oncomplete = () => resolve(request.result);
    tx.onerror = () => reject(tx.error ?? request.error ?? new Error("IndexedDB 트랜잭션이 실패했습니다"));
    tx.onabort = () => reject(tx.error ?? request.error ?? new Error("IndexedDB 트랜잭션이 중단되었습니다"));
  });
}
