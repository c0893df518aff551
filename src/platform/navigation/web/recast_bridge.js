// The web side of the navigation backend: the game's wasm calls these functions, which
// drive the recast-navigation WebAssembly module the page loaded before the game started
// (globalThis.tovRecast, see web/recast_loader.mjs). That module has its own memory, so
// arrays cross between the two heaps in bulk, one copy each way.
//
// Meshes and crowds live in a table here, keyed by small integers the C++ side keeps.
// The module lives on the page's main thread: calls from other threads (the loading
// thread builds the mesh) are run there, and wait for it.
mergeInto(LibraryManager.library, {
  $tovNav__deps: ['malloc'],
  $tovNav: {
    // Emscripten copies this object into the glue as source text: plain values only.
    objects: null,
    nextId: 1,
    scratch: null,

    // Meshes and crowds, by number.
    Objects: function() {
      if (!tovNav.objects) tovNav.objects = new Map();
      return tovNav.objects;
    },

    R: function() {
      const R = globalThis.tovRecast;
      if (!R) throw new Error('navigation: the recast module was not loaded before the game');
      return R;
    },

    // A module array holding a copy of `view` (at least one element). Resizing it again
    // would drop the copy.
    copyIn: function(R, Type, heap, view) {
      const arr = new R[Type]();
      arr.resize(Math.max(view.length, 1));
      const H = R[heap];
      H.set(view, arr.getDataPointer() / H.BYTES_PER_ELEMENT);
      return arr;
    },

    // Frees a module array made here, its data and the object itself.
    drop: function(arr) {
      arr.free();
      tovNav.R().destroy(arr);
    },

    floats: function(ptr, n) { return HEAPF32.subarray(ptr >> 2, (ptr >> 2) + n); },
    vec: function(ptr) { return Array.from(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 3)); },
    put: function(ptr, values) { HEAPF32.set(values, ptr >> 2); },

    // Scratch objects reused by every query (the game calls from one thread).
    Scratch: function(R) {
      if (!tovNav.scratch) {
        const polys = new R.UnsignedIntArray();
        polys.resize(4096);
        tovNav.scratch = {
          polys,
          path: (() => { const a = new R.UnsignedIntArray(); a.resize(1024); return a; })(),
          corners: (() => { const a = new R.FloatArray(); a.resize(256 * 3); return a; })(),
          count: new R.IntRef(),
          ref: new R.UnsignedIntRef(),
          over: new R.BoolRef(),
          height: new R.FloatRef(),
          point: new R.Vec3(),
          salt: new R.UnsignedIntRef(),
          tile: new R.UnsignedIntRef(),
          poly: new R.UnsignedIntRef(),
        };
      }
      return tovNav.scratch;
    },

    // The polygon whose closest point is nearest to `p` in straight-line distance, among
    // those overlapping the box p +- half. Detour's findNearestPoly counts a point hovering
    // over a polygon as on it, which would let a point far above the floor pass.
    Nearest: function(m, p, half) {
      const R = tovNav.R();
      const s = tovNav.Scratch(R);
      const status = m.query.queryPolygons(p, half, m.filter, s.polys, s.count, 4096);
      if (m.detour.statusFailed(status)) return null;
      const n = s.count.value;
      let best = null;
      let bestD2 = Infinity;
      for (let i = 0; i < n; ++i) {
        const ref = s.polys.get(i);
        if (m.detour.statusFailed(m.query.closestPointOnPoly(ref, p, s.point, s.over))) continue;
        const c = [s.point.x, s.point.y, s.point.z];
        const d2 = (c[0] - p[0]) ** 2 + (c[1] - p[1]) ** 2 + (c[2] - p[2]) ** 2;
        if (d2 < bestD2) {
          bestD2 = d2;
          best = {ref, point: c};
        }
      }
      return best;
    },

    PolyIndex: function(m, ref) {
      const s = tovNav.Scratch(tovNav.R());
      m.nav.decodePolyId(ref, s.salt, s.tile, s.poly);
      return s.poly.value;
    },

    Height: function(m, ref, p, fallback) {
      const s = tovNav.Scratch(tovNav.R());
      const status = m.query.getPolyHeight(ref, p, s.height);
      return m.detour.statusSucceed(status) ? s.height.value : fallback;
    },
  },

  // Runs the build pipeline. `cfg` holds, as floats: cs, ch, walkableSlopeAngle,
  // walkableHeight, walkableClimb, walkableRadius, maxEdgeLen, maxSimplificationError,
  // minRegionArea, mergeRegionArea, maxVertsPerPoly, detailSampleDist,
  // detailSampleMaxError, bmin[3], bmax[3], width, height, agent height, radius, climb.
  // Obstacles come as one vertex list with the triangles of obstacle k at
  // [triStart[k], triStart[k+1]). Returns the Detour tile as bytes malloc'ed in our heap
  // (size in *outSize), or 0 with the reason in `error`.
  tov_nav_build__proxy: 'sync',
  tov_nav_build__deps: ['$tovNav', 'malloc'],
  tov_nav_build: function(cfgPtr, fv, fnv, ft, fnt, ov, onv, ot, triStart, nobs, outSize,
                          error, errorLen) {
    const R = tovNav.R();
    const c = tovNav.floats(cfgPtr, 26);
    const cs = c[0], ch = c[1];
    const walkableClimb = c[4] | 0, walkableHeight = c[3] | 0;
    const bmin = [c[13], c[14], c[15]], bmax = [c[16], c[17], c[18]];
    const width = c[19] | 0, height = c[20] | 0;
    const rc = new R.Recast();
    const logs = [];
    const impl = new R.RecastBuildContextJsImpl();
    impl.log = (category, msg, len) => {
      if (category !== R.RC_LOG_ERROR) return;
      logs.push(new TextDecoder().decode(R.HEAPU8.slice(msg, msg + len)));
    };
    impl.resetLog = () => {};
    impl.startTimer = () => {};
    impl.stopTimer = () => {};
    impl.getAccumulatedTime = () => -1;
    impl.resetTimers = () => {};
    const ctx = new R.RecastBuildContext(impl);
    ctx.enableLog(true);
    const owned = [];
    const keep = (o) => { owned.push(o); return o; };
    const fail = (what) => {
      const why = logs.length ? what + ' (' + logs.join('; ') + ')' : what;
      stringToUTF8(why, error, errorLen);
      return 0;
    };
    try {
      const fVerts = keep(tovNav.copyIn(R, 'FloatArray', 'HEAPF32', tovNav.floats(fv, fnv * 3)));
      const fTris = keep(tovNav.copyIn(R, 'IntArray', 'HEAP32',
                                       HEAP32.subarray(ft >> 2, (ft >> 2) + fnt * 3)));
      const solid = rc.allocHeightfield();
      let solidFreed = false;
      const freeSolid = () => {
        if (!solidFreed) rc.freeHeightfield(solid);
        solidFreed = true;
      };
      owned.push({destroyWith: freeSolid});
      if (!rc.createHeightfield(ctx, solid, width, height, bmin, bmax, cs, ch)) {
        return fail('could not create the heightfield');
      }
      const fAreas = keep(tovNav.copyIn(R, 'UnsignedCharArray', 'HEAPU8', new Uint8Array(fnt)));
      rc.markWalkableTriangles(ctx, c[2], fVerts, fnv, fTris, fnt, fAreas);
      if (!rc.rasterizeTriangles(ctx, fVerts, fnv, fTris, fAreas, fnt, solid, walkableClimb)) {
        return fail('could not rasterise the floors');
      }

      // Each obstacle is filled from its lowest to its highest rasterised point in every
      // cell it touches: rasterised alone into a small heightfield, then each column goes
      // into `solid` as one upright triangle inside its cell, which Recast turns into one
      // non-walkable span from the column's bottom to its top.
      const allVerts = tovNav.floats(ov, onv * 3);
      const allTris = HEAP32.subarray(ot >> 2, (ot >> 2) + HEAP32[(triStart >> 2) + nobs] * 3);
      const columns = [];
      for (let k = 0; k < nobs; ++k) {
        const t0 = HEAP32[(triStart >> 2) + k], t1 = HEAP32[(triStart >> 2) + k + 1];
        if (t1 <= t0) continue;
        // The obstacle's own vertices, renumbered from 0.
        const remap = new Map();
        const verts = [];
        const tris = [];
        for (let i = t0 * 3; i < t1 * 3; ++i) {
          const v = allTris[i];
          if (!remap.has(v)) {
            remap.set(v, verts.length / 3);
            verts.push(allVerts[3 * v], allVerts[3 * v + 1], allVerts[3 * v + 2]);
          }
          tris.push(remap.get(v));
        }
        const omin = [Infinity, Infinity, Infinity], omax = [-Infinity, -Infinity, -Infinity];
        for (let i = 0; i < verts.length; i += 3) {
          for (let a = 0; a < 3; ++a) {
            omin[a] = Math.min(omin[a], verts[i + a]);
            omax[a] = Math.max(omax[a], verts[i + a]);
          }
        }
        const x0 = Math.max(0, Math.floor(Math.fround((omin[0] - bmin[0]) / cs)));
        const z0 = Math.max(0, Math.floor(Math.fround((omin[2] - bmin[2]) / cs)));
        const x1 = Math.min(width, Math.ceil(Math.fround((omax[0] - bmin[0]) / cs)));
        const z1 = Math.min(height, Math.ceil(Math.fround((omax[2] - bmin[2]) / cs)));
        if (x0 >= x1 || z0 >= z1 || omax[1] < bmin[1] || omin[1] > bmax[1]) continue;
        const local = rc.allocHeightfield();
        const lmin = [bmin[0] + x0 * cs, bmin[1], bmin[2] + z0 * cs];
        const lmax = [bmin[0] + x1 * cs, bmax[1], bmin[2] + z1 * cs];
        if (!rc.createHeightfield(ctx, local, x1 - x0, z1 - z0, lmin, lmax, cs, ch)) {
          rc.freeHeightfield(local);
          return fail('could not rasterise an obstacle');
        }
        const nt = tris.length / 3;
        const oVerts = tovNav.copyIn(R, 'FloatArray', 'HEAPF32', new Float32Array(verts));
        const oTris = tovNav.copyIn(R, 'IntArray', 'HEAP32', new Int32Array(tris));
        const oAreas = tovNav.copyIn(R, 'UnsignedCharArray', 'HEAPU8', new Uint8Array(nt));
        const ok = rc.rasterizeTriangles(ctx, oVerts, verts.length / 3, oTris, oAreas, nt, local,
                                         walkableClimb);
        tovNav.drop(oVerts);
        tovNav.drop(oTris);
        tovNav.drop(oAreas);
        if (!ok) {
          rc.freeHeightfield(local);
          return fail('could not rasterise an obstacle');
        }
        const lw = x1 - x0;
        for (let z = 0; z < z1 - z0; ++z) {
          for (let x = 0; x < lw; ++x) {
            let span = local.get_spans(x + z * lw);
            if (R.getPointer(span) === 0) continue;
            let lo = span.get_smin(), hi = span.get_smax();
            for (; R.getPointer(span) !== 0; span = span.get_next()) {
              lo = Math.min(lo, span.get_smin());
              hi = Math.max(hi, span.get_smax());
            }
            // A quarter cell inside the column's bottom and top, so that Recast's
            // rounding lands exactly on them.
            const xa = bmin[0] + (x + x0 + 0.25) * cs, xb = bmin[0] + (x + x0 + 0.75) * cs;
            const xm = bmin[0] + (x + x0 + 0.5) * cs, zc = bmin[2] + (z + z0 + 0.5) * cs;
            const ylo = bmin[1] + (lo + 0.25) * ch, yhi = bmin[1] + (hi - 0.25) * ch;
            columns.push(xa, ylo, zc, xb, ylo, zc, xm, yhi, zc);
          }
        }
        rc.freeHeightfield(local);
      }
      if (columns.length > 0) {
        const nt = columns.length / 9;
        const cVerts = keep(tovNav.copyIn(R, 'FloatArray', 'HEAPF32', new Float32Array(columns)));
        const idx = new Int32Array(nt * 3);
        for (let i = 0; i < idx.length; ++i) idx[i] = i;
        const cTris = keep(tovNav.copyIn(R, 'IntArray', 'HEAP32', idx));
        const cAreas = keep(tovNav.copyIn(R, 'UnsignedCharArray', 'HEAPU8', new Uint8Array(nt)));
        if (!rc.rasterizeTriangles(ctx, cVerts, nt * 3, cTris, cAreas, nt, solid,
                                   walkableClimb)) {
          return fail('could not rasterise an obstacle');
        }
      }

      rc.filterLowHangingWalkableObstacles(ctx, walkableClimb, solid);
      rc.filterLedgeSpans(ctx, walkableHeight, walkableClimb, solid);
      rc.filterWalkableLowHeightSpans(ctx, walkableHeight, solid);
      const chf = rc.allocCompactHeightfield();
      const built = rc.buildCompactHeightfield(ctx, walkableHeight, walkableClimb, solid, chf);
      freeSolid();
      if (!built) return fail('could not build the compact heightfield');
      try {
        if (!rc.erodeWalkableArea(ctx, c[5] | 0, chf)) {
          return fail('could not erode the walkable area');
        }
        if (!rc.buildDistanceField(ctx, chf) ||
            !rc.buildRegions(ctx, chf, 0, c[8] | 0, c[9] | 0)) {
          return fail('could not build regions');
        }
        const contours = rc.allocContourSet();
        try {
          if (!rc.buildContours(ctx, chf, c[7], c[6] | 0, contours,
                                R.RC_CONTOUR_TESS_WALL_EDGES)) {
            return fail('could not build contours');
          }
          const pmesh = rc.allocPolyMesh();
          const detail = rc.allocPolyMeshDetail();
          try {
            if (!rc.buildPolyMesh(ctx, contours, c[10] | 0, pmesh)) {
              return fail('could not build polygons');
            }
            const npolys = pmesh.get_npolys();
            if (npolys === 0) return fail('no walkable area is left after the obstacles');
            if (!rc.buildPolyMeshDetail(ctx, pmesh, chf, c[11], c[12], detail)) {
              return fail('could not build the detail mesh');
            }
            // Recast leaves polygon flags at 0 and the default filter would then reject
            // every polygon.
            for (let i = 0; i < npolys; ++i) {
              const walkable = pmesh.get_areas(i) === rc.WALKABLE_AREA;
              pmesh.set_areas(i, 0);
              pmesh.set_flags(i, walkable ? 1 : 0);
            }
            const params = keep(new R.dtNavMeshCreateParams());
            const builder = keep(new R.DetourNavMeshBuilder());
            builder.setPolyMeshCreateParams(params, pmesh);
            builder.setPolyMeshDetailCreateParams(params, detail);
            params.set_walkableHeight(c[21]);
            params.set_walkableRadius(c[22]);
            params.set_walkableClimb(c[23]);
            for (let a = 0; a < 3; ++a) {
              params.set_bmin(a, pmesh.get_bmin(a));
              params.set_bmax(a, pmesh.get_bmax(a));
            }
            params.set_cs(cs);
            params.set_ch(ch);
            params.set_buildBvTree(true);
            const result = builder.createNavMeshData(params);
            if (!result.success) {
              return fail('Detour refused the polygon mesh (' + pmesh.get_nverts() +
                          ' vertices, ' + npolys + ' polygons)');
            }
            const data = result.navMeshData;
            const size = data.get_size();
            const out = _malloc(size);
            if (!out) return fail('out of memory');
            HEAPU8.set(R.HEAPU8.subarray(data.getDataPointer(), data.getDataPointer() + size),
                       out);
            tovNav.drop(data);
            R.destroy(result);
            HEAP32[outSize >> 2] = size;
            return out;
          } finally {
            rc.freePolyMesh(pmesh);
            rc.freePolyMeshDetail(detail);
          }
        } finally {
          rc.freeContourSet(contours);
        }
      } finally {
        rc.freeCompactHeightfield(chf);
      }
    } finally {
      for (const o of owned) {
        if (o.destroyWith) o.destroyWith();
        else if (o.free) tovNav.drop(o);
        else R.destroy(o);
      }
      R.destroy(ctx);
      R.destroy(impl);
      R.destroy(rc);
    }
  },

  // Opens a Detour tile (bytes as ToBytes keeps them) for queries. Returns the mesh's
  // number, or 0 when Detour refuses it.
  tov_nav_open__proxy: 'sync',
  tov_nav_open__deps: ['$tovNav'],
  tov_nav_open: function(bytes, size) {
    const R = tovNav.R();
    // The module's navmesh takes the array's buffer over and frees it with the mesh.
    const data = tovNav.copyIn(R, 'UnsignedCharArray', 'HEAPU8',
                               HEAPU8.subarray(bytes, bytes + size));
    const nav = new R.NavMesh();
    if (!nav.initSolo(data)) {
      nav.destroy();
      return 0;
    }
    const query = new R.NavMeshQuery();
    const detour = new R.Detour();
    if (detour.statusFailed(query.init(nav, 4096))) {
      query.destroy();
      nav.destroy();
      return 0;
    }
    const filter = new R.dtQueryFilter();
    filter.setIncludeFlags(1);
    filter.setExcludeFlags(0);
    const id = tovNav.nextId++;
    tovNav.Objects().set(id, {nav, query, filter, detour});
    return id;
  },

  tov_nav_close__proxy: 'sync',
  tov_nav_close__deps: ['$tovNav'],
  tov_nav_close: function(id) {
    const m = tovNav.Objects().get(id);
    if (!m) return;
    const R = tovNav.R();
    R.destroy(m.filter);
    m.query.destroy();
    m.nav.destroy();
    R.destroy(m.detour);
    tovNav.Objects().delete(id);
  },

  // Nearest mesh point to `point` within the box point +- half: writes it to `out`, the
  // polygon's index within the tile to *poly and its reference to *ref; returns 1 when
  // found.
  tov_nav_nearest__proxy: 'sync',
  tov_nav_nearest__deps: ['$tovNav'],
  tov_nav_nearest: function(id, point, half, out, poly, ref) {
    const m = tovNav.Objects().get(id);
    const best = m && tovNav.Nearest(m, tovNav.vec(point), tovNav.vec(half));
    if (!best) return 0;
    tovNav.put(out, best.point);
    HEAP32[poly >> 2] = tovNav.PolyIndex(m, best.ref);
    HEAPU32[ref >> 2] = best.ref;
    return 1;
  },

  // Snaps both ends within `half`, searches, and writes up to `maxCorners` corners to
  // `out`. Returns the corner count (0: no path); *partial tells whether the path stops
  // short of `to`.
  tov_nav_path__proxy: 'sync',
  tov_nav_path__deps: ['$tovNav'],
  tov_nav_path: function(id, from, to, half, out, maxCorners, partial) {
    const m = tovNav.Objects().get(id);
    if (!m) return 0;
    const R = tovNav.R();
    const s = tovNav.Scratch(R);
    const h = tovNav.vec(half);
    const start = tovNav.Nearest(m, tovNav.vec(from), h);
    const end = tovNav.Nearest(m, tovNav.vec(to), h);
    if (!start || !end) return 0;
    const status = m.query.findPath(start.ref, end.ref, start.point, end.point, m.filter,
                                    s.path, 1024);
    // findPath's count comes back through the array: the port sizes it to the path.
    const polyCount = s.path.get_size();
    if (m.detour.statusFailed(status) || polyCount === 0) {
      s.path.resize(1024);
      return 0;
    }
    const last = s.path.get(polyCount - 1);
    const isPartial = m.detour.statusDetail(status, m.detour.PARTIAL_RESULT) || last !== end.ref;
    let e = end.point;
    if (isPartial) {
      if (m.detour.statusFailed(m.query.closestPointOnPoly(last, e, s.point, s.over))) {
        s.path.resize(1024);
        return 0;
      }
      e = [s.point.x, s.point.y, s.point.z];
    }
    const max = Math.min(maxCorners, 256);
    const flags = new R.UnsignedCharArray();
    const refs = new R.UnsignedIntArray();
    flags.resize(max);
    refs.resize(max);
    const st = m.query.findStraightPath(start.point, e, s.path, s.corners, flags, refs, s.count,
                                        max, 0);
    tovNav.drop(flags);
    tovNav.drop(refs);
    s.path.resize(1024);
    const n = s.count.value;
    if (m.detour.statusFailed(st) || n === 0) return 0;
    const p = s.corners.getDataPointer() >> 2;
    HEAPF32.set(R.HEAPF32.subarray(p, p + n * 3), out >> 2);
    HEAP32[partial >> 2] = isPartial ? 1 : 0;
    return n;
  },

  // Walks from `from` (snapped within `half`) toward `to`. Returns -1 when the start is
  // off the mesh, 0 when the ray reached `to`, 1 when an edge stopped it. `out` gets
  // t, the edge normal, the snapped start and the end point's mesh height.
  tov_nav_raycast__proxy: 'sync',
  tov_nav_raycast__deps: ['$tovNav'],
  tov_nav_raycast: function(id, from, to, half, out) {
    const m = tovNav.Objects().get(id);
    if (!m) return -1;
    const R = tovNav.R();
    const s = tovNav.Scratch(R);
    const start = tovNav.Nearest(m, tovNav.vec(from), tovNav.vec(half));
    if (!start) return -1;
    const e = tovNav.vec(to);
    const hit = new R.dtRaycastHit();
    // The binding has no setter for the hit's polygon list pointer: it is written at
    // dtRaycastHit's layout (t, hitNormal[3], hitEdgeIndex, path), then checked by writing
    // one element through the binding.
    const hp = R.getPointer(hit);
    R.HEAPU32[(hp + 20) >> 2] = s.path.getDataPointer();
    s.path.set(0, 0);
    hit.set_path(0, 1);
    if (s.path.get(0) !== 1) {
      R.HEAPU32[(hp + 20) >> 2] = 0;
      R.destroy(hit);
      err('navigation: the recast module\'s raycast hit is laid out unlike Detour 1.5');
      return -1;
    }
    hit.set_pathCount(0);
    hit.set_maxPath(1024);
    const status = m.query.raycast(start.ref, start.point, e, m.filter, 0, hit, 0);
    const t = hit.get_t();
    const normal = [hit.get_hitNormal(0), hit.get_hitNormal(1), hit.get_hitNormal(2)];
    const count = hit.get_pathCount();
    const lastRef = count > 0 ? s.path.get(count - 1) : 0;
    R.HEAPU32[(hp + 20) >> 2] = 0;
    R.destroy(hit);
    if (m.detour.statusFailed(status)) {
      tovNav.put(out, [0, 0, 0, 0, start.point[0], start.point[1], start.point[2], NaN]);
      return 2;
    }
    const reached = t >= 3.4e38;
    let stop = e;
    if (!reached) stop = start.point.map((v, a) => v + (e[a] - v) * t);
    const y = lastRef ? tovNav.Height(m, lastRef, stop, NaN) : NaN;
    tovNav.put(out, [reached ? 0 : t, normal[0], normal[1], normal[2], start.point[0],
                     start.point[1], start.point[2], y]);
    return reached ? 0 : 1;
  },
  // Crowds. The binding reaches neither an agent's corridor path nor its `partial` flag,
  // which the crowd's own planning writes; those are read and written in the module's
  // memory at dtCrowdAgent's layout (active, state, partial, then the corridor: pos[3],
  // target[3], path pointer, npath, maxPath), checked against the binding on the first
  // agent of every crowd.
  tov_crowd_create__proxy: 'sync',
  tov_crowd_create__deps: ['$tovNav'],
  tov_crowd_create: function(meshId, maxAgents, maxAgentRadius) {
    const m = tovNav.Objects().get(meshId);
    if (!m) return 0;
    const R = tovNav.R();
    const detour = m.detour;
    const crowd = detour.allocCrowd();
    if (!crowd.init(maxAgents, maxAgentRadius, m.nav.getNavMesh())) {
      detour.freeCrowd(crowd);
      return 0;
    }
    const query = new R.NavMeshQuery();
    if (detour.statusFailed(query.init(m.nav, 4096))) {
      query.destroy();
      detour.freeCrowd(crowd);
      return 0;
    }
    const filter = crowd.getEditableFilter(0);
    filter.setIncludeFlags(1);
    filter.setExcludeFlags(0);
    const avoidance = crowd.getObstacleAvoidanceParams(0);
    // Medium quality: plenty for a handful of guards, at a fraction of the default cost.
    avoidance.set_velBias(0.5);
    avoidance.set_adaptiveDivs(5);
    avoidance.set_adaptiveRings(2);
    avoidance.set_adaptiveDepth(2);
    crowd.setObstacleAvoidanceParams(0, avoidance);
    const id = tovNav.nextId++;
    tovNav.Objects().set(id, {crowd, query, filter, mesh: m, checked: false});
    return id;
  },

  tov_crowd_destroy__proxy: 'sync',
  tov_crowd_destroy__deps: ['$tovNav'],
  tov_crowd_destroy: function(id) {
    const c = tovNav.Objects().get(id);
    if (!c) return;
    c.query.destroy();
    c.mesh.detour.freeCrowd(c.crowd);
    tovNav.Objects().delete(id);
  },

  $tovCrowd__deps: ['$tovNav'],
  $tovCrowd: {
    Agent: function(c, index) { return c.crowd.getEditableAgent(index); },
    Base: function(ag) { return tovNav.R().getPointer(ag); },
    Partial: function(ag) { return tovNav.R().HEAPU8[tovCrowd.Base(ag) + 2] !== 0; },
    SetPartial: function(ag, on) { tovNav.R().HEAPU8[tovCrowd.Base(ag) + 2] = on ? 1 : 0; },
    PathPointer: function(ag) { return tovNav.R().HEAPU32[(tovCrowd.Base(ag) + 28) >> 2]; },
    PathCount: function(ag) { return tovNav.R().HEAP32[(tovCrowd.Base(ag) + 32) >> 2]; },
    Path: function(ag) {
      const p = tovCrowd.PathPointer(ag) >> 2;
      return tovNav.R().HEAPU32.slice(p, p + tovCrowd.PathCount(ag));
    },
    Pos: function(ag) {
      const p = (tovCrowd.Base(ag) + 4) >> 2;
      return Array.from(tovNav.R().HEAPF32.subarray(p, p + 3));
    },
    Target: function(ag) {
      const p = (tovCrowd.Base(ag) + 16) >> 2;
      return Array.from(tovNav.R().HEAPF32.subarray(p, p + 3));
    },
    // dtPathCorridor::setCorridor.
    SetCorridor: function(ag, target, path) {
      const R = tovNav.R();
      const base = tovCrowd.Base(ag);
      const max = R.HEAP32[(base + 36) >> 2];
      const n = Math.min(path.length, max);
      R.HEAPF32.set(target, (base + 16) >> 2);
      R.HEAPU32.set(path.subarray(0, n), tovCrowd.PathPointer(ag) >> 2);
      R.HEAP32[(base + 32) >> 2] = n;
    },
    NPos: function(ag) { return [ag.get_npos(0), ag.get_npos(1), ag.get_npos(2)]; },
    SetNPos: function(ag, p) { for (let i = 0; i < 3; ++i) ag.set_npos(i, p[i]); },
    // The layout above holds for this build of the module: the binding and the memory
    // agree on a freshly added agent.
    Check: function(c, ag) {
      if (c.checked) return true;
      const R = tovNav.R();
      const base = tovCrowd.Base(ag);
      const pos = tovCrowd.Pos(ag), npos = tovCrowd.NPos(ag);
      const ok = R.getPointer(ag.get_corridor()) === base + 4 && R.HEAPU8[base] === 1 &&
                 R.HEAPU8[base + 1] === ag.get_state() && tovCrowd.PathCount(ag) === 1 &&
                 R.HEAP32[(base + 36) >> 2] >= 1 && pos.every((v, i) => v === npos[i]);
      c.checked = ok;
      return ok;
    },
    Stand: function(ag) {
      for (let i = 0; i < 3; ++i) {
        ag.set_vel(i, 0);
        ag.set_nvel(i, 0);
        ag.set_dvel(i, 0);
      }
      ag.set_desiredSpeed(0);
    },
    Params: function(ag, f, flags) {
      const p = ag.get_params();
      p.set_radius(f[0]);
      p.set_height(f[1]);
      p.set_maxAcceleration(f[2]);
      p.set_maxSpeed(f[3]);
      p.set_collisionQueryRange(f[0] * 12);
      p.set_pathOptimizationRange(f[0] * 30);
      p.set_separationWeight(f[4]);
      p.set_updateFlags(flags);
      p.set_obstacleAvoidanceType(0);
      p.set_queryFilterType(0);
      return p;
    },
  },

  // `params`: radius, height, acceleration. Returns the crowd slot, -1 when the crowd is
  // full, -2 when the agent could not be placed on the mesh.
  tov_crowd_add__proxy: 'sync',
  tov_crowd_add__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_add: function(id, pos, params) {
    const c = tovNav.Objects().get(id);
    const R = tovNav.R();
    const f = tovNav.floats(params, 3);
    const p = new R.dtCrowdAgentParams();
    p.set_radius(f[0]);
    p.set_height(f[1]);
    p.set_maxAcceleration(f[2]);
    p.set_collisionQueryRange(f[0] * 12);
    p.set_pathOptimizationRange(f[0] * 30);
    const index = c.crowd.addAgent(tovNav.vec(pos), p);
    R.destroy(p);
    if (index < 0) return -1;
    const ag = tovCrowd.Agent(c, index);
    if (ag.get_state() !== R.DT_CROWDAGENT_STATE_WALKING) {
      c.crowd.removeAgent(index);
      return -2;
    }
    if (!tovCrowd.Check(c, ag)) {
      c.crowd.removeAgent(index);
      err('navigation: the recast module\'s crowd agents are laid out unlike Detour 1.5');
      return -2;
    }
    return index;
  },

  tov_crowd_remove__proxy: 'sync',
  tov_crowd_remove__deps: ['$tovNav'],
  tov_crowd_remove: function(id, index) { tovNav.Objects().get(id).crowd.removeAgent(index); },

  // `params`: radius, height, acceleration, max speed, separation weight.
  tov_crowd_apply__proxy: 'sync',
  tov_crowd_apply__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_apply: function(id, index, params, flags) {
    const c = tovNav.Objects().get(id);
    const ag = tovCrowd.Agent(c, index);
    c.crowd.updateAgentParameters(index, tovCrowd.Params(ag, tovNav.floats(params, 5), flags));
  },

  tov_crowd_stand__proxy: 'sync',
  tov_crowd_stand__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_stand: function(id, index) {
    tovCrowd.Stand(tovCrowd.Agent(tovNav.Objects().get(id), index));
  },

  // Plans the whole path to `point` (on polygon `ref`) now, as dtCrowd would once its
  // request finished.
  tov_crowd_plan__proxy: 'sync',
  tov_crowd_plan__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_plan: function(id, index, ref, point) {
    const c = tovNav.Objects().get(id);
    const R = tovNav.R();
    const s = tovNav.Scratch(R);
    const ag = tovCrowd.Agent(c, index);
    const target = tovNav.vec(point);
    ag.set_targetRef(ref);
    for (let i = 0; i < 3; ++i) ag.set_targetPos(i, target[i]);
    ag.set_targetPathqRef(0);
    ag.set_targetReplan(false);
    ag.set_targetReplanTime(0);
    ag.set_ncorners(0);
    const startRef = tovCrowd.PathCount(ag) > 0 ? tovCrowd.Path(ag)[0] : 0;
    let status = c.mesh.detour.FAILURE;
    let count = 0;
    if (ag.get_state() === R.DT_CROWDAGENT_STATE_WALKING && startRef) {
      status = c.query.findPath(startRef, ref, tovCrowd.NPos(ag), target, c.filter, s.path, 255);
      count = s.path.get_size();
    }
    const d = c.mesh.detour;
    if (d.statusFailed(status) || count === 0) {
      s.path.resize(1024);
      ag.set_targetState(R.DT_CROWDAGENT_TARGET_FAILED);
      tovCrowd.SetPartial(ag, false);
      return;
    }
    const pp = s.path.getDataPointer() >> 2;
    const path = R.HEAPU32.slice(pp, pp + count);
    s.path.resize(1024);
    const partial = d.statusDetail(status, d.PARTIAL_RESULT) || path[count - 1] !== ref;
    tovCrowd.SetPartial(ag, partial);
    let end = target;
    if (partial &&
        d.statusSucceed(c.query.closestPointOnPoly(path[count - 1], target, s.point, s.over))) {
      end = [s.point.x, s.point.y, s.point.z];
    }
    tovCrowd.SetCorridor(ag, end, path);
    ag.get_boundary().reset();
    ag.set_targetState(R.DT_CROWDAGENT_TARGET_VALID);
  },

  tov_crowd_reset_target__proxy: 'sync',
  tov_crowd_reset_target__deps: ['$tovNav'],
  tov_crowd_reset_target: function(id, index) {
    tovNav.Objects().get(id).crowd.resetMoveTarget(index);
  },

  // Puts the agent at `point` on polygon `ref`, standing, with its corridor started there.
  tov_crowd_warp__proxy: 'sync',
  tov_crowd_warp__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_warp: function(id, index, ref, point) {
    const c = tovNav.Objects().get(id);
    const R = tovNav.R();
    const ag = tovCrowd.Agent(c, index);
    const p = tovNav.vec(point);
    ag.get_corridor().reset(ref, p);
    ag.get_boundary().reset();
    tovCrowd.SetPartial(ag, false);
    ag.set_topologyOptTime(0);
    ag.set_nneis(0);
    ag.set_ncorners(0);
    tovCrowd.SetNPos(ag, p);
    tovCrowd.Stand(ag);
    ag.set_state(R.DT_CROWDAGENT_STATE_WALKING);
  },

  // A lower speed takes effect at once rather than through the deceleration.
  tov_crowd_cap_speed__proxy: 'sync',
  tov_crowd_cap_speed__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_cap_speed: function(id, index, speed) {
    const ag = tovCrowd.Agent(tovNav.Objects().get(id), index);
    const v = [ag.get_vel(0), ag.get_vel(1), ag.get_vel(2)];
    const len = Math.hypot(v[0], v[1], v[2]);
    if (len > speed && len > 0) {
      for (let i = 0; i < 3; ++i) ag.set_vel(i, Math.fround(v[i] * Math.fround(speed / len)));
    }
  },

  // Moves a held agent back to `point` over the mesh (dtPathCorridor::movePosition).
  tov_crowd_hold__proxy: 'sync',
  tov_crowd_hold__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_hold: function(id, index, point) {
    const c = tovNav.Objects().get(id);
    const R = tovNav.R();
    const s = tovNav.Scratch(R);
    const ag = tovCrowd.Agent(c, index);
    const path = tovCrowd.Path(ag);
    if (path.length === 0) return;
    const pos = tovCrowd.Pos(ag);
    const visitedArr = new R.UnsignedIntArray();
    const status = c.query.moveAlongSurface(path[0], pos, tovNav.vec(point), c.filter, s.point,
                                            visitedArr, 16);
    const vp = visitedArr.getDataPointer() >> 2;
    const visited = R.HEAPU32.slice(vp, vp + visitedArr.get_size());
    tovNav.drop(visitedArr);
    if (!c.mesh.detour.statusSucceed(status)) return;
    const result = [s.point.x, s.point.y, s.point.z];
    // dtMergeCorridorStartMoved: the visited polygons replace the path up to the furthest
    // one they share.
    let furthestPath = -1, furthestVisited = -1;
    for (let i = path.length - 1; i >= 0 && furthestPath < 0; --i) {
      for (let j = visited.length - 1; j >= 0; --j) {
        if (path[i] === visited[j]) {
          furthestPath = i;
          furthestVisited = j;
        }
      }
    }
    let merged = path;
    if (furthestPath >= 0) {
      const req = visited.length - furthestVisited;
      const orig = Math.min(furthestPath + 1, path.length);
      const max = R.HEAP32[(tovCrowd.Base(ag) + 36) >> 2];
      let size = Math.max(0, path.length - orig);
      if (req + size > max) size = max - req;
      merged = new Uint32Array(req + size);
      for (let i = 0; i < req; ++i) merged[i] = visited[visited.length - 1 - i];
      merged.set(path.subarray(orig, orig + size), req);
    }
    result[1] = tovNav.Height({query: c.query, detour: c.mesh.detour}, merged[0], result, pos[1]);
    tovCrowd.SetCorridor(ag, tovCrowd.Target(ag), merged);
    const base = tovCrowd.Base(ag);
    R.HEAPF32.set(result, (base + 4) >> 2);
    tovCrowd.SetNPos(ag, result);
  },

  tov_crowd_update__proxy: 'sync',
  tov_crowd_update__deps: ['$tovNav'],
  tov_crowd_update: function(id, dt) { tovNav.Objects().get(id).crowd.update(dt, null); },

  // The agent as the C++ side reads it: state, target state, partial, corner count,
  // npos[3], vel[3], radius, then up to 4 corners [x, y, z, flags].
  tov_crowd_agent__proxy: 'sync',
  tov_crowd_agent__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_agent: function(id, index, out) {
    const ag = tovCrowd.Agent(tovNav.Objects().get(id), index);
    const n = ag.get_ncorners();
    const v = [ag.get_state(), ag.get_targetState(), tovCrowd.Partial(ag) ? 1 : 0, n];
    v.push(...tovCrowd.NPos(ag), ag.get_vel(0), ag.get_vel(1), ag.get_vel(2));
    v.push(ag.get_params().get_radius());
    for (let i = 0; i < Math.min(n, 4); ++i) {
      v.push(ag.get_cornerVerts(3 * i), ag.get_cornerVerts(3 * i + 1),
             ag.get_cornerVerts(3 * i + 2), ag.get_cornerFlags(i));
    }
    tovNav.put(out, v);
  },

  // Distance along the corridor's corners to its end, Infinity when there are none.
  tov_crowd_remaining__proxy: 'sync',
  tov_crowd_remaining__deps: ['$tovNav', '$tovCrowd'],
  tov_crowd_remaining: function(id, index, arrived) {
    const c = tovNav.Objects().get(id);
    const R = tovNav.R();
    const s = tovNav.Scratch(R);
    const ag = tovCrowd.Agent(c, index);
    const npos = tovCrowd.NPos(ag);
    const target = tovCrowd.Target(ag);
    const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    if (arrived) return dist(npos, target);
    const path = tovCrowd.Path(ag);
    // An empty corridor leaves a single 0 here, which Detour refuses like no path.
    const polys = tovNav.copyIn(R, 'UnsignedIntArray', 'HEAPU32', path);
    const max = 64;
    const corners = new R.FloatArray();
    const flags = new R.UnsignedCharArray();
    const refs = new R.UnsignedIntArray();
    corners.resize(max * 3);
    flags.resize(max);
    refs.resize(max);
    const st = c.query.findStraightPath(npos, target, polys, corners, flags, refs, s.count, max, 0);
    const n = s.count.value;
    let d = Infinity;
    if (c.mesh.detour.statusSucceed(st) && n > 0) {
      const cp = corners.getDataPointer() >> 2;
      const xyz = Array.from(R.HEAPF32.subarray(cp, cp + n * 3));
      const at = (i) => xyz.slice(3 * i, 3 * i + 3);
      d = dist(npos, at(0));
      for (let i = 1; i < n; ++i) d += dist(at(i - 1), at(i));
      // More corners than asked for: the rest is at least the straight line.
      if (!(R.HEAPU8[flags.getDataPointer() + n - 1] & R.DT_STRAIGHTPATH_END)) {
        d += dist(at(n - 1), target);
      }
    }
    tovNav.drop(polys);
    tovNav.drop(corners);
    tovNav.drop(flags);
    tovNav.drop(refs);
    return d;
  },
});
