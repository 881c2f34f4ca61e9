.//
*/

ngth,te=Pe[2].rmarkedjs/marked
 */

/**
 * DO NOT EDIT THIS r:!0,align:i.align[o]});for(let o of s)i.rows.push(me(o,i.hea]/.