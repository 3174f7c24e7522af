// Sample data shown by a build without a backend. Every name here is made up.
import { avatarColor } from "./avatar-color";
import type { ProjectRole } from "./project-roles";
import type { SessionUser } from "./session-user";

export interface DemoPerson {
  id: string;
  name: string;
  email: string;
  org: string;
}

export interface DemoMember extends DemoPerson {
  role: ProjectRole;
  status: "active" | "invited";
  initial: string;
  color: string;
}

export interface DemoSheet {
  id: string;
  code: string;
  name: string;
  scale: string;
  set: string;
  markups: number;
  ai: boolean;
  updated: string;
  opensEditor: boolean;
  discipline: string;
  floor: string;
  zone: null;
  reviewStatusCounts: Record<string, number>;
  lockedAt: null;
  lockedBy: null;
}

export interface DemoProject {
  id: string;
  name: string;
  site: string;
  client: string;
  code: string;
  color: string;
  myRole: ProjectRole;
  updated: string;
  updatedEn: string;
  favorite: boolean;
  folderId: null;
  orgId: null;
  lat: null;
  lng: null;
  projectType: null;
  members: DemoMember[];
  sets: string[];
  sheets: DemoSheet[];
}

export const DEMO_PEOPLE: readonly DemoPerson[] = [
  { id: "u_me", name: "김하늘", email: "haneul.kim@example.com", org: "노르베인건설" },
  { id: "u_sy", name: "이서연", email: "seoyeon.lee@example.com", org: "노르베인건설" },
  { id: "u_jh", name: "박지훈", email: "jihoon.park@example.com", org: "한빛구조" },
  { id: "u_mj", name: "최민준", email: "minjun.choi@example.com", org: "한빛구조" },
  { id: "u_yn", name: "정유나", email: "yuna.jung@example.com", org: "푸른설비" },
  { id: "u_dh", name: "강도현", email: "dohyun.kang@example.com", org: "푸른설비" },
  { id: "u_sa", name: "윤소아", email: "soa.yoon@example.com", org: "새봄감리" },
  { id: "u_tw", name: "한태우", email: "taewoo.han@example.com", org: "새봄감리" },
];

function person(id: string): DemoPerson {
  const found = DEMO_PEOPLE.find((p) => p.id === id);
  if (!found) throw new Error(`unknown demo person ${id}`);
  return found;
}

function member(id: string, role: ProjectRole, status: DemoMember["status"] = "active"): DemoMember {
  const p = person(id);
  return { ...p, role, status, initial: p.name.charAt(0), color: avatarColor(p.id) };
}

type SheetSeed = [code: string, name: string, set: string, markups: number, extra?: Partial<DemoSheet>];

function sheets(seeds: readonly SheetSeed[]): DemoSheet[] {
  return seeds.map(([code, name, set, markups, extra]) => ({
    id: code,
    code,
    name,
    scale: "1:200",
    set,
    markups,
    ai: false,
    updated: "2일 전",
    opensEditor: false,
    discipline: code.charAt(0),
    floor: "1F",
    zone: null,
    reviewStatusCounts: {},
    lockedAt: null,
    lockedBy: null,
    ...extra,
  }));
}

function setsOf(list: readonly DemoSheet[]): string[] {
  return [...new Set(list.map((s) => s.set))];
}

type ProjectSeed = Pick<DemoProject, "id" | "name" | "site" | "client" | "code" | "color" | "myRole" | "members" | "sheets"> & {
  updated: [ko: string, en: string];
};

function project(seed: ProjectSeed, favorite: boolean): DemoProject {
  return {
    id: seed.id,
    name: seed.name,
    site: seed.site,
    client: seed.client,
    code: seed.code,
    color: seed.color,
    myRole: seed.myRole,
    updated: seed.updated[0],
    updatedEn: seed.updated[1],
    favorite,
    folderId: null,
    orgId: null,
    lat: null,
    lng: null,
    projectType: null,
    members: seed.members,
    sets: setsOf(seed.sheets),
    sheets: seed.sheets,
  };
}

const PROJECT_SEEDS: readonly ProjectSeed[] = [
  {
    id: "p_riverside",
    name: "강변 주상복합 신축공사",
    site: "서울 성동구",
    client: "강변개발",
    code: "RS-2026",
    color: "#0e9f6e",
    myRole: "owner",
    updated: ["방금", "just now"],
    members: [member("u_me", "owner"), member("u_sy", "editor"), member("u_jh", "reviewer"), member("u_mj", "viewer"), member("u_yn", "editor", "invited")],
    sheets: sheets([
      ["A-101", "1층 평면도", "건축", 12, { ai: true, opensEditor: true, updated: "방금" }],
      ["A-102", "2층 평면도", "건축", 4],
      ["A-201", "정면도", "건축", 2, { floor: "전체" }],
      ["S-101", "기초 구조평면도", "구조", 7, { floor: "B1" }],
      ["S-102", "1층 구조평면도", "구조", 3],
      ["M-101", "1층 기계설비 평면도", "설비", 0],
    ]),
  },
  {
    id: "p_school",
    name: "새봄초등학교 증축",
    site: "경기 수원시",
    client: "수원교육지원청",
    code: "SB-ES",
    color: "#2d6bff",
    myRole: "editor",
    updated: ["3시간 전", "3h ago"],
    members: [member("u_sy", "owner"), member("u_me", "editor"), member("u_sa", "reviewer"), member("u_tw", "viewer")],
    sheets: sheets([
      ["A-101", "증축동 1층 평면도", "건축", 5],
      ["A-301", "단면도", "건축", 1, { floor: "전체" }],
      ["S-101", "증축동 구조평면도", "구조", 2],
    ]),
  },
  {
    id: "p_logistics",
    name: "남부 물류센터",
    site: "부산 강서구",
    client: "한빛물류",
    code: "NL-02",
    color: "#6e56cf",
    myRole: "reviewer",
    updated: ["2일 전", "2d ago"],
    members: [member("u_jh", "owner"), member("u_mj", "editor"), member("u_me", "reviewer"), member("u_dh", "editor"), member("u_yn", "viewer")],
    sheets: sheets([
      ["A-101", "물류동 평면도", "건축", 9],
      ["A-102", "사무동 평면도", "건축", 3],
      ["S-101", "물류동 구조평면도", "구조", 6],
      ["E-101", "전기 간선 계통도", "전기", 0, { floor: "전체" }],
    ]),
  },
  {
    id: "p_clinic",
    name: "푸른의원 리모델링",
    site: "대전 유성구",
    client: "푸른의료재단",
    code: "PC-RM",
    color: "#e08600",
    myRole: "viewer",
    updated: ["1주 전", "1w ago"],
    members: [member("u_yn", "owner"), member("u_dh", "editor"), member("u_sa", "reviewer"), member("u_tw", "editor"), member("u_sy", "reviewer"), member("u_me", "viewer")],
    sheets: sheets([
      ["A-101", "1층 리모델링 평면도", "건축", 4],
      ["I-101", "1층 실내 마감도", "실내", 2],
      ["M-101", "공조 덕트 평면도", "설비", 1],
      ["E-101", "조명 배치도", "전기", 0],
    ]),
  },
];

const DEMO_PROJECTS: readonly DemoProject[] = PROJECT_SEEDS.map((seed, i) => project(seed, i === 0));

/** A fresh deep copy: new projects made in the demonstration stay in memory only. */
export function demoProjects(): DemoProject[] {
  return structuredClone(DEMO_PROJECTS) as DemoProject[];
}

/** The signed-in user of the demonstration sign-in, with the typed e-mail when one was typed. */
export function demoUser(email?: string): SessionUser {
  const me = person("u_me");
  return { id: me.id, name: me.name, email: email?.trim() || me.email };
}
